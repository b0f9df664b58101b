// No Windows a página é a do sistema, e é ele quem diz que caractere cada byte
// (ou par de bytes, numa página como a 932) forma, e se é uma letra.
#include <windows.h>

#include "mensagens/letras_ansi.hpp"
#include "mensagens/nomes.hpp"

namespace letras_ansi {

std::optional<letras> como_letras(std::string_view trecho, std::size_t minimo) {
  if (minimo == 0 || trecho.size() < minimo) return std::nullopt;
  const UINT pagina = GetACP();
  std::string r;
  std::size_t i = 0;
  while (i < minimo) {
    const auto b = static_cast<BYTE>(trecho[i]);
    const std::size_t n = IsDBCSLeadByteEx(pagina, b) ? 2 : 1;
    if (i + n > trecho.size()) return std::nullopt;
    wchar_t w[2];
    const int unidades = MultiByteToWideChar(pagina, MB_ERR_INVALID_CHARS, trecho.data() + i,
                                             static_cast<int>(n), w, 2);
    if (unidades != 1) return std::nullopt;
    WORD tipo = 0;
    if (!GetStringTypeW(CT_CTYPE1, w, 1, &tipo) || !(tipo & C1_ALPHA)) return std::nullopt;
    nomes::acrescentar(r, static_cast<char16_t>(w[0]));
    i += n;
  }
  return letras{r, i};
}

}  // namespace letras_ansi
