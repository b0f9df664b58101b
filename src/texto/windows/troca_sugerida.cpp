// No Windows a troca sugerida é a da conversão aproximada do próprio sistema
// (WideCharToMultiByte sem WC_NO_BEST_FIT_CHARS), só quando ela dá um
// caractere da página e não o caractere padrão: é o que o Windows escreveria
// de um texto convertido sem rigor, dito em vez de feito.
#include "sistema/windows/pagina_codigo.hpp"
#include "texto/codificador.hpp"
#include "texto/utf16.hpp"

namespace pagina_codigo {

std::string codificador::troca_sugerida(char32_t caractere) const {
  wchar_t largo[2];
  const std::size_t n = utf16::escrever(caractere, largo);
  char bytes[16];
  const sistema::resultado_para_ansi r =
      sistema::para_ansi_aproximado(pagina_, largo, n, bytes, sizeof bytes);
  if (r.erro || r.usou_padrao || r.bytes == 0) return {};
  // Os bytes de volta em Unicode, pela mesma página: é o que se veria no
  // arquivo convertido.
  wchar_t de_volta[8];
  const std::size_t m = sistema::para_utf16(pagina_, true, bytes, r.bytes, de_volta, 8);
  if (m == 0) return {};
  std::string troca = utf16::para_utf8(std::wstring_view(de_volta, m));
  // Uma troca que a página não tem exatamente (o sistema devolveria outro
  // caractere) não serve.
  for (std::size_t i = 0; i < m;) {
    if (!tem(utf16::ler(std::wstring_view(de_volta, m), i))) return {};
  }
  return troca;
}

}  // namespace pagina_codigo
