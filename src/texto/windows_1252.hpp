// A windows-1252, a página ANSI do Windows em português, como o Windows a
// mapeia: um caractere para cada byte (também 81 8D 8F 90 9D, que o Windows
// liga a U+0081 U+008D U+008F U+0090 U+009D). Fora do Windows, a tabela de
// codificação e as letras das dicas saem daqui.
#pragma once

#include <array>

namespace windows_1252 {

inline constexpr std::array<char16_t, 256> caractere = [] {
  // De 00 a 7F e de A0 a FF, o mesmo ponto de código; de 80 a 9F, estes.
  constexpr char16_t faixa_80_9f[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  std::array<char16_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    r[b] = b >= 0x80 && b < 0xA0 ? faixa_80_9f[b - 0x80] : static_cast<char16_t>(b);
  }
  return r;
}();

}  // namespace windows_1252
