// Testes de oito bytes de uma vez, numa palavra de 64 bits, para atravessar
// depressa os trechos ASCII na passagem do texto para UTF-16 (as páginas de
// dois bytes do Windows). Os laços em blocos da conversão estão em blocos.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace palavra {

inline std::uint64_t carregar(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr std::uint64_t repetir(unsigned char b) { return 0x0101010101010101ULL * b; }

// Bit alto ligado em cada byte de w que vale b ou tem o bit alto ligado; zero
// exatamente quando os oito bytes são ASCII e nenhum vale b.
inline std::uint64_t nao_ascii_ou_igual(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ repetir(b);
  return (w | ((x - repetir(1)) & ~x)) & repetir(0x80);
}

}  // namespace palavra
