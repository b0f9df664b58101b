// Se bytes que não formam UTF-8 são letras comuns da página de código ANSI:
// um arquivo assim provavelmente já está nessa página. Cada sistema tem a sua
// implementação, como a própria página de código.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace letras_ansi {

// Os caracteres que o começo de `trecho` forma na página de código ANSI, até
// cobrir ao menos `minimo` bytes, em UTF-8, se todos são letras; nada se algum
// não é letra ou não forma caractere na página.
std::optional<std::string> como_letras(std::string_view trecho, std::size_t minimo);

}  // namespace letras_ansi
