// Fora do Windows a página é a windows-1252: de A0 a FF, os mesmos caracteres
// de U+00A0 a U+00FF; de 80 a 9F, só uns poucos são letras.
#include <utility>

#include "letras_ansi.hpp"
#include "nomes.hpp"

namespace letras_ansi {

namespace {

constexpr std::pair<unsigned char, char32_t> letras_80_9f[] = {
    {0x83, 0x0192}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D},
    {0x9A, 0x0161}, {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

// A letra que o byte é em windows-1252, ou zero.
char32_t letra(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return b;
  if (b == 0xAA || b == 0xB5 || b == 0xBA) return b;  // ª µ º
  if (b >= 0xC0 && b != 0xD7 && b != 0xF7) return b;  // À..ÿ, sem × e ÷
  for (const auto& [byte, ponto_codigo] : letras_80_9f) {
    if (byte == b) return ponto_codigo;
  }
  return 0;
}

}  // namespace

std::optional<letras> como_letras(std::string_view trecho, std::size_t minimo) {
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
