// Páginas de memória só de quem as pede, que podem ser protegidas contra
// escrita (uma implementação por sistema, em posix/paginas.cpp e
// windows/paginas.cpp).
#pragma once

#include <cstddef>

namespace sistema {

// Páginas novas, que cobrem ao menos `bytes` bytes, para leitura e escrita;
// nullptr se o sistema as recusa.
[[nodiscard]] void* reservar_paginas(std::size_t bytes) noexcept;

// Protege contra escrita as páginas de reservar_paginas (`so_leitura`), ou
// volta a permiti-la; falso se o sistema recusa.
[[nodiscard]] bool proteger_paginas(void* paginas, std::size_t bytes, bool so_leitura) noexcept;

}  // namespace sistema
