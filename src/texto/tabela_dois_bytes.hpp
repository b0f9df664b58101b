// A tabela de codificação de uma página de código de dois bytes (no Windows,
// 932, 936, 949 e 950), que a procura e a codificação consultam caractere a
// caractere; construída na partida a partir do próprio sistema.
#pragma once

#include <cstdint>

namespace pagina_codigo {

struct tabela_dois_bytes {
  // Os bytes de cada caractere do plano básico: o primeiro no byte baixo, o
  // segundo (0 quando o caractere sai num byte só) no alto; 0 quando não há
  // equivalente. Nenhum segundo byte de uma página vale 0, e o ASCII, sempre
  // ele mesmo, nunca é consultado aqui.
  std::uint16_t bytes_de[0x10000];
};

}  // namespace pagina_codigo
