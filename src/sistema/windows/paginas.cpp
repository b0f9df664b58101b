/*
 * Takes whole zeroed pages from Windows, null on failure, and switches their protection between
 * read-only and writable.
 */
#include <windows.h>

#include "sistema/paginas.hpp"

namespace sistema {

void* reservar_paginas(std::size_t bytes) noexcept {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

bool proteger_paginas(void* paginas, std::size_t bytes, bool so_leitura) noexcept {
  // VirtualProtect fails when given a null pointer for the old protection.
  DWORD antes = 0;
  return VirtualProtect(paginas, bytes, so_leitura ? PAGE_READONLY : PAGE_READWRITE, &antes);
}

}  // namespace sistema
