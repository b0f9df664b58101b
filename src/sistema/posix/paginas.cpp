/*
 * Maps private, zero-filled pages and switches their protection between read-only and read-write.
 */
#include <sys/mman.h>

#include "sistema/paginas.hpp"

namespace sistema {

void* reservar_paginas(std::size_t bytes) noexcept {
  void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not null; callers test for nullptr.
  return m == MAP_FAILED ? nullptr : m;
}

bool proteger_paginas(void* paginas, std::size_t bytes, bool so_leitura) noexcept {
  return ::mprotect(paginas, bytes, so_leitura ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
}

}  // namespace sistema
