// No Windows a página é a do sistema, e é ele quem diz que caractere cada byte
// (ou par de bytes, numa página como a 932) forma, e se é uma letra.
#include "mensagens/letras_ansi.hpp"

#include "mensagens/nomes.hpp"
#include "sistema/windows/caracteres.hpp"
#include "sistema/windows/pagina_codigo.hpp"

namespace letras_ansi {

std::optional<letras> como_letras(std::string_view trecho, std::size_t minimo,
                                  unsigned pagina) {
  if (minimo == 0 || trecho.size() < minimo) return std::nullopt;
  std::string r;
  std::size_t i = 0;
  while (i < minimo) {
    const std::size_t n =
        sistema::bytes_do_caractere(pagina, static_cast<unsigned char>(trecho[i]));
    if (i + n > trecho.size()) return std::nullopt;
    wchar_t w[2];
    if (sistema::para_utf16(pagina, true, trecho.data() + i, n, w, 2) != 1) return std::nullopt;
    if (!sistema::e_letra(w[0])) return std::nullopt;
    nomes::acrescentar(r, static_cast<char16_t>(w[0]));
    i += n;
  }
  return letras{r, i};
}

}  // namespace letras_ansi
