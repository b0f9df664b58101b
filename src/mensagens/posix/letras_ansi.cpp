// Fora do Windows a página é a windows-1252 (windows_1252.hpp): as letras
// saem do caractere de cada byte.
#include "mensagens/letras_ansi.hpp"
#include "mensagens/nomes.hpp"
#include "texto/windows_1252.hpp"

namespace letras_ansi {

namespace {

// Se o caractere é uma letra das que a windows-1252 tem: as do ASCII, ª µ º,
// as do Latin-1 (sem × e ÷) e as dos latinos estendidos (Š Œ Ž ƒ Ÿ...).
bool e_letra(char32_t cp) {
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return true;
  if (cp == 0xAA || cp == 0xB5 || cp == 0xBA) return true;
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
  return cp >= 0x100 && cp <= 0x24F;
}

// A letra que o byte é em windows-1252, ou zero.
char32_t letra(unsigned char b) {
  const char32_t cp = windows_1252::caractere[b];
  return e_letra(cp) ? cp : 0;
}

}  // namespace

std::optional<letras> como_letras(std::string_view trecho, std::size_t minimo, unsigned) {
  if (minimo == 0 || trecho.size() < minimo) return std::nullopt;
  std::string r;
  for (std::size_t i = 0; i < minimo; ++i) {
    const char32_t cp = letra(static_cast<unsigned char>(trecho[i]));
    if (cp == 0) return std::nullopt;
    nomes::acrescentar(r, cp);
  }
  return letras{r, minimo};
}

}  // namespace letras_ansi
