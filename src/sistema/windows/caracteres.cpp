#include "sistema/windows/caracteres.hpp"

#include <windows.h>

namespace sistema {

std::size_t bytes_do_caractere(unsigned pagina, unsigned char primeiro) {
  return IsDBCSLeadByteEx(pagina, primeiro) ? 2 : 1;
}

bool e_letra(wchar_t unidade) {
  WORD tipo = 0;
  return GetStringTypeW(CT_CTYPE1, &unidade, 1, &tipo) && (tipo & C1_ALPHA);
}

bool maiusculas(std::wstring_view texto, std::wstring& maiusculo) {
  const int n = static_cast<int>(texto.size());
  maiusculo.assign(texto.size(), L'\0');
  // A troca é de uma unidade por uma, do mesmo tamanho.
  return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, texto.data(), n, maiusculo.data(), n,
                       nullptr, nullptr, 0) == n;
}

}  // namespace sistema
