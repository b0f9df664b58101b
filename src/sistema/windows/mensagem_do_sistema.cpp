/*
 * Gets the text from a buffer that FormatMessageW allocates, copies it into a wstring and releases
 * the buffer.
 */
#include "sistema/windows/mensagem_do_sistema.hpp"

#include <windows.h>

namespace sistema {

std::wstring mensagem_do_sistema(unsigned long codigo, unsigned long idioma) {
  wchar_t* texto = nullptr;
  // With no arguments passed, IGNORE_INSERTS keeps sequences such as %1 as literal text.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, idioma, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  if (n == 0 || texto == nullptr) return {};
  std::wstring r(texto, n);
  LocalFree(texto);
  return r;
}

}  // namespace sistema
