// A tabela de codificação de uma página de código de um byte, que os laços em
// blocos consultam: windows-1252 fora do Windows, a página do sistema no
// Windows (construída na partida a partir do próprio sistema).
#pragma once

namespace pagina_codigo {

struct tabela {
  // O byte de cada caractere do plano básico; 0 quando não há equivalente. O
  // ASCII (U+0000..U+007F) é sempre ele mesmo e nunca é consultado aqui.
  unsigned char byte_de[0x10000];
  // Até duas iniciais de caracteres de dois bytes (C2..DF) cujos 64
  // caracteres têm todos equivalente (C3 em windows-1252): a procura nem
  // examina esses caracteres. 0 onde não há.
  unsigned char iniciais_completas[2];
  // Se cada caractere de U+0080 a U+00FF que tem equivalente sai como o byte
  // de mesmo valor (windows-1252): os caracteres de iniciais C2 e C3, as
  // letras do português, saem então por conta, sem a tabela.
  bool latin1_direto;
  // As páginas de 64 caracteres fora do ASCII (o ponto de código sem os seis
  // bits baixos) em que algum caractere tem equivalente, se são no máximo
  // oito (oito em windows-1252): a AVX-512 confere e codifica um bloco com
  // todas de uma vez, sem ir de página em página. Com mais, 0.
  static constexpr unsigned max_paginas = 8;
  unsigned short paginas[max_paginas];
  unsigned quantas_paginas;
};

// Preenche iniciais_completas, latin1_direto e as páginas a partir de byte_de.
constexpr void preparar_atalhos(tabela& t) {
  t.quantas_paginas = 0;
  bool cabem = true;
  for (unsigned pagina = 0x80 >> 6; pagina < 0x10000 >> 6 && cabem; ++pagina) {
    bool alguma = false;
    for (unsigned k = 0; k < 64; ++k) alguma = alguma || t.byte_de[(pagina << 6) | k] != 0;
    if (!alguma) continue;
    cabem = t.quantas_paginas < tabela::max_paginas;
    if (cabem) t.paginas[t.quantas_paginas++] = static_cast<unsigned short>(pagina);
  }
  if (!cabem) t.quantas_paginas = 0;
  t.latin1_direto = true;
  for (unsigned cp = 0x80; cp <= 0xFF; ++cp) {
    t.latin1_direto = t.latin1_direto && (t.byte_de[cp] == 0 || t.byte_de[cp] == cp);
  }
  t.iniciais_completas[0] = t.iniciais_completas[1] = 0;
  int achadas = 0;
  for (unsigned inicial = 0xC2; inicial <= 0xDF && achadas < 2; ++inicial) {
    bool completa = true;
    for (unsigned k = 0; k < 64; ++k) completa = completa && t.byte_de[((inicial & 0x1F) << 6) | k];
    if (completa) t.iniciais_completas[achadas++] = static_cast<unsigned char>(inicial);
  }
}

}  // namespace pagina_codigo
