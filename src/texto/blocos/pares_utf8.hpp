// A validação de UTF-8 por consulta, comum às implementações que têm uma
// permutação de bytes por nibble (vpshufb): AVX2 e AVX-512. Só dados
// montados na compilação e uma função sem instruções vetoriais; cada
// implementação inclui este arquivo e carrega as tabelas do seu jeito.
#pragma once

#include "texto/blocos/blocos.hpp"

namespace {

// A validação por consulta: cada par (byte anterior, byte) tem os seus erros
// possíveis dados por três tabelas de 16 entradas, pelos quatro bits altos e
// pelos baixos do anterior e pelos altos do byte; um erro só fica se as três
// o dão. O que um par não vê é a segunda e a terceira continuação (dois bytes
// depois de E0..EF, três depois de F0..F4): ali, e só ali, duas continuações
// seguidas são permitidas.
namespace erro_par {
constexpr int curta = 1 << 0;  // inicial sem continuação depois
constexpr int longa = 1 << 1;  // continuação depois de ASCII
constexpr int sobrelonga_3 = 1 << 2;
constexpr int acima = 1 << 3;  // acima de 10FFFF (F4 90.., F5..)
constexpr int substituto = 1 << 4;
constexpr int sobrelonga_2 = 1 << 5;
constexpr int acima_1000 = 1 << 6;  // F5..FF seguido de 80..8F
constexpr int sobrelonga_4 = 1 << 6;
constexpr int duas_continuacoes = 1 << 7;
constexpr int transporte = curta | longa | duas_continuacoes;
}  // namespace erro_par

constexpr indices por_alto_anterior = montar([](int k) {
  using namespace erro_par;
  switch (k % 16) {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
      return duas_continuacoes;
    case 0xC:
      return curta | sobrelonga_2;
    case 0xD:
      return curta;
    case 0xE:
      return curta | sobrelonga_3 | substituto;
    case 0xF:
      return curta | acima | acima_1000 | sobrelonga_4;
    default:
      return longa;
  }
});
constexpr indices por_baixo_anterior = montar([](int k) {
  using namespace erro_par;
  switch (k % 16) {
    case 0x0:
      return transporte | sobrelonga_3 | sobrelonga_2 | sobrelonga_4;
    case 0x1:
      return transporte | sobrelonga_2;
    case 0x2:
    case 0x3:
      return transporte;
    case 0x4:
      return transporte | acima;
    case 0xD:
      return transporte | acima | acima_1000 | substituto;
    default:
      return transporte | acima | acima_1000;
  }
});
constexpr indices por_alto = montar([](int k) {
  using namespace erro_par;
  switch (k % 16) {
    case 0x8:
      return longa | sobrelonga_2 | duas_continuacoes | sobrelonga_3 | acima_1000 | sobrelonga_4;
    case 0x9:
      return longa | sobrelonga_2 | duas_continuacoes | sobrelonga_3 | acima;
    case 0xA:
    case 0xB:
      return longa | sobrelonga_2 | duas_continuacoes | substituto | acima;
    default:
      return curta;
  }
});

}  // namespace
