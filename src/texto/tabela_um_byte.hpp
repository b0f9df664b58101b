// A tabela de codificação de uma página de código de um byte, que os laços em
// blocos consultam: windows-1252 fora do Windows, a página do sistema no
// Windows (construída na partida a partir do próprio sistema).
#pragma once

#include <cstdint>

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
  // As mesmas páginas para a consulta de todas de uma vez num bloco, prontas
  // aqui para que cada chamada dos laços só as carregue. `marca_pagina`,
  // pelos sete bits baixos do byte antes do último de um caractere (o
  // segundo byte, num de três bytes; a inicial, num de dois): 0x80 se há
  // página, o número dela (0..7) nos bits baixos e o bit baixo dele repetido
  // no bit 6; 0 se não há. `inicial_pagina`, pelo número: a inicial que uma
  // página de três bytes pede. `tem_equivalente`: oito bytes por página, um
  // bit por caractere. Se duas páginas de três bytes têm o mesmo segundo
  // byte, a marca não as distingue: paginas_por_marca fica falso.
  alignas(64) unsigned char marca_pagina[128];
  alignas(64) unsigned char inicial_pagina[64];
  alignas(64) unsigned char tem_equivalente[64];
  bool paginas_por_marca;
  // Se os caracteres de U+00A0 a U+00FF (iniciais C2 com A0..BF e C3) têm
  // todos equivalente e saem como o byte de mesmo valor (windows-1252): a
  // conversão numa passagem só faz os blocos deles por conta, sem as páginas.
  bool dois_bytes_diretos;
  // Para o laço direto em blocos de 32 bytes: as duas páginas com mais
  // caracteres com equivalente, de três ou de dois bytes, pelo número deles
  // (e a ordem de `paginas` no empate), sem contar os de C2 A0..BF e C3 com
  // dois_bytes_diretos, que o laço faz por conta; e até dois caracteres
  // avulsos, das páginas de três bytes com um ou dois, que custam menos
  // comparados um a um que uma página. Os demais ele acha aqui, um a um.
  struct lugares_do_laco {
    unsigned short paginas[2];
    unsigned quantas_paginas;
    unsigned short avulsos[2];  // pontos de código
    unsigned quantos_avulsos;
  } lugares;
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
  for (auto& m : t.marca_pagina) m = 0;
  for (auto& m : t.inicial_pagina) m = 0;
  for (auto& m : t.tem_equivalente) m = 0;
  t.paginas_por_marca = t.quantas_paginas != 0;
  for (unsigned k = 0; k < t.quantas_paginas; ++k) {
    const unsigned pagina = t.paginas[k];
    const bool de_dois = pagina < 0x20;
    const unsigned lugar = de_dois ? 0x40 | pagina : pagina & 0x3F;
    if (t.marca_pagina[lugar] != 0) t.paginas_por_marca = false;
    t.marca_pagina[lugar] = static_cast<unsigned char>(0x80 | ((k & 1) << 6) | k);
    t.inicial_pagina[k] = static_cast<unsigned char>(de_dois ? 0 : 0xE0 | (pagina >> 6));
    for (unsigned c = 0; c < 64; ++c) {
      if (t.byte_de[(pagina << 6) | c] != 0) {
        t.tem_equivalente[8 * k + c / 8] |= static_cast<unsigned char>(1u << (c % 8));
      }
    }
  }
  t.latin1_direto = true;
  for (unsigned cp = 0x80; cp <= 0xFF; ++cp) {
    t.latin1_direto = t.latin1_direto && (t.byte_de[cp] == 0 || t.byte_de[cp] == cp);
  }
  t.dois_bytes_diretos = true;
  for (unsigned cp = 0xA0; cp <= 0xFF; ++cp) {
    t.dois_bytes_diretos = t.dois_bytes_diretos && t.byte_de[cp] == cp;
  }
  t.iniciais_completas[0] = t.iniciais_completas[1] = 0;
  int achadas = 0;
  for (unsigned inicial = 0xC2; inicial <= 0xDF && achadas < 2; ++inicial) {
    bool completa = true;
    for (unsigned k = 0; k < 64; ++k) completa = completa && t.byte_de[((inicial & 0x1F) << 6) | k];
    if (completa) t.iniciais_completas[achadas++] = static_cast<unsigned char>(inicial);
  }
  t.lugares = {};
  struct candidata {
    unsigned pagina = 0;
    unsigned quantos = 0;
  } c[tabela::max_paginas];
  unsigned n = 0;
  for (unsigned k = 0; k < t.quantas_paginas; ++k) {
    const unsigned pagina = t.paginas[k];
    std::uint64_t tem = 0;
    for (unsigned b = 0; b < 8; ++b) tem |= std::uint64_t{t.tem_equivalente[8 * k + b]} << (8 * b);
    if (t.dois_bytes_diretos && pagina == (0xA0 >> 6)) tem &= 0xFFFFFFFF;
    if (t.dois_bytes_diretos && pagina == (0xC0 >> 6)) tem = 0;
    const unsigned quantos = static_cast<unsigned>(__builtin_popcountll(tem));
    if (pagina >= 0x20 && quantos <= 2) {
      for (; tem != 0 && t.lugares.quantos_avulsos < 2; tem &= tem - 1) {
        t.lugares.avulsos[t.lugares.quantos_avulsos++] = static_cast<unsigned short>(
            (pagina << 6) | static_cast<unsigned>(__builtin_ctzll(tem)));
      }
      continue;
    }
    if (quantos == 0) continue;
    unsigned lugar = n++;
    for (; lugar > 0 && quantos > c[lugar - 1].quantos; --lugar) c[lugar] = c[lugar - 1];
    c[lugar] = {pagina, quantos};
  }
  for (; t.lugares.quantas_paginas < n && t.lugares.quantas_paginas < 2;
       ++t.lugares.quantas_paginas) {
    t.lugares.paginas[t.lugares.quantas_paginas] =
        static_cast<unsigned short>(c[t.lugares.quantas_paginas].pagina);
  }
}

}  // namespace pagina_codigo
