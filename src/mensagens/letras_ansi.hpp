// Se bytes que não formam UTF-8 são letras comuns da página de código ANSI:
// um arquivo assim provavelmente já está nessa página. Cada sistema tem a sua
// implementação, como a própria página de código: fora do Windows, a tabela
// da windows-1252, a única página para a qual se converte ali
// (posix/letras_ansi.cpp); no Windows, o que o sistema diz de cada caractere
// da página (windows/letras_ansi.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace letras_ansi {

struct letras {
  std::string texto;  // em UTF-8
  std::size_t bytes;  // quantos bytes do trecho elas ocupam
};

// As letras que o começo de `trecho` forma na página de código `pagina`, até
// cobrir ao menos `minimo` bytes (numa página de dois bytes por caractere,
// pode ser um a mais); nada se algum caractere não é letra ou nem é
// caractere na página.
std::optional<letras> como_letras(std::string_view trecho, std::size_t minimo, unsigned pagina);

}  // namespace letras_ansi
