// Os laços em blocos com AVX-512 (BW, VBMI e VBMI2): blocos de 64 bytes, com
// máscaras de um bit por byte, permutação de bytes e compactação. Compilado
// com essas instruções e só chamado quando o processador as tem
// (implementacao.cpp).
//
// Aqui a procura e a codificação tratam qualquer caractere do plano básico
// sem sair do bloco. O byte de um caractere de dois ou três bytes sai da
// tabela por páginas de 64 caracteres: todos os caracteres de um bloco que
// têm o mesmo começo (a inicial de um caractere de dois bytes, ou os dois
// primeiros bytes de um de três) estão na mesma página, e o último byte de
// cada um dá, nos seus seis bits baixos, a posição nela. Um bloco tem poucas
// páginas (uma ou duas no português); cada uma custa uma permutação.
#include <immintrin.h>

#include "texto/blocos/blocos.hpp"

namespace {

struct ops_avx512 {
  static constexpr std::size_t W = 64;
  static constexpr bool vetorial = true;
  static constexpr bool comprime = true;

  static __m512i carregar(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static void guardar(unsigned char* p, __m512i x) { _mm512_storeu_si512(p, x); }
  static mascara altos(__m512i x) { return _mm512_movepi8_mask(x); }
  static mascara iguais(__m512i x, unsigned char c) {
    return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(c)));
  }
  static mascara entre(__m512i x, unsigned char de, unsigned char ate) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(de))),
                                  _mm512_set1_epi8(static_cast<char>(ate - de)));
  }
  // Grava em d, juntos, os bytes de x marcados em `manter`, com os marcados em
  // `lf` trocados por LF, e o resto do bloco (lixo) depois deles; diz quantos
  // valem.
  static std::size_t comprimir_guardar(unsigned char* d, __m512i x, mascara manter, mascara lf) {
    const __m512i y = _mm512_mask_mov_epi8(x, lf, _mm512_set1_epi8('\n'));
    _mm512_storeu_si512(d, _mm512_maskz_compress_epi8(manter, y));
    return contar(manter);
  }
};

using B = ops_avx512;

// Índices de bytes, montados na compilação: nada aqui pode rodar instruções
// AVX-512 antes de o processador ser conhecido.
struct indices {
  alignas(64) unsigned char b[64];
};

template <class F>
constexpr indices montar(F f) {
  indices r{};
  for (int k = 0; k < 64; ++k) r.b[k] = static_cast<unsigned char>(f(k));
  return r;
}

// Para _mm512_permutex2var_epi8(v, ..., anterior): o byte k - 1 e o byte
// k - 2 do bloco, vindos do fim do bloco anterior (64 + m é o byte m dele)
// nas primeiras posições.
constexpr indices um_antes = montar([](int k) { return k >= 1 ? k - 1 : 127; });
constexpr indices dois_antes = montar([](int k) { return k >= 2 ? k - 2 : 126 + k; });
// Cada byte da metade baixa e da metade alta, duas vezes.
constexpr indices dobrar_baixa = montar([](int k) { return k / 2; });
constexpr indices dobrar_alta = montar([](int k) { return 32 + k / 2; });

__m512i carregar_indices(const indices& x) { return _mm512_load_si512(x.b); }

// Os bytes de `tabela` nas posições dos seis bits baixos de cada byte de
// `posicoes` (a forma com máscara evita um falso aviso do GCC 12).
inline __m512i permutar(__m512i posicoes, __m512i tabela) {
  return _mm512_maskz_permutexvar_epi8(~mascara{0}, posicoes, tabela);
}

// Os caracteres de mais de um byte de um bloco, pelo seu último byte: onde
// ele está, e o que vem antes dele. O bloco seguinte decide se o último byte
// deste termina um caractere.
struct fins_de_caractere {
  mascara fins;
  __m512i antes1;  // o byte antes de cada posição
  __m512i antes2;  // o byte dois antes
};

inline fins_de_caractere achar_fins(__m512i v, __m512i anterior, const unsigned char* p,
                                    std::size_t n, std::size_t i) {
  const mascara cont = B::entre(v, 0x80, 0xBF);
  const mascara seguinte = i + 64 < n && continuacao(p[i + 64]);
  return {cont & ~((cont >> 1) | (seguinte << 63)),
          _mm512_permutex2var_epi8(v, carregar_indices(um_antes), anterior),
          _mm512_permutex2var_epi8(v, carregar_indices(dois_antes), anterior)};
}

// A página do caractere que termina na posição e (absoluta) do bloco que
// começa em i, e a máscara dos fins de caractere do bloco que estão nela.
struct pagina_de {
  mascara grupo;
  __m512i bytes;  // os bytes da tabela nas posições do bloco
};

inline pagina_de achar_pagina(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t e,
                              __m512i v, const fins_de_caractere& f, mascara pendentes,
                              mascara este) {
  const unsigned char b1 = p[e - 1];
  const unsigned char b2 = p[e < 2 ? 0 : e - 2];  // só conta num caractere de três bytes
  // Sem desvio entre dois e três bytes, que o processador erraria no texto
  // que mistura os dois.
  const mascara de_dois = 0 - static_cast<mascara>(b1 >= 0xC0);
  const std::size_t pagina_dois = b1 & 0x1F;
  const std::size_t pagina_tres = (static_cast<std::size_t>(b2 & 0x0F) << 6) | (b1 & 0x3F);
  const std::size_t pagina =
      pagina_tres ^ ((pagina_tres ^ pagina_dois) & static_cast<std::size_t>(de_dois));
  // `este` sempre sai de `pendentes`, mesmo num texto que não seja UTF-8.
  const mascara grupo =
      este |
      (pendentes & _mm512_cmpeq_epi8_mask(f.antes1, _mm512_set1_epi8(static_cast<char>(b1))) &
       (de_dois | _mm512_cmpeq_epi8_mask(f.antes2, _mm512_set1_epi8(static_cast<char>(b2)))));
  return {grupo, permutar(v, _mm512_loadu_si512(t.byte_de + 64 * pagina))};
}

// Percorre as páginas dos caracteres marcados em `pendentes` (fins de
// caracteres de dois ou três bytes), dando a cada página a máscara dos seus
// caracteres e os bytes da tabela nas posições do bloco. Duas páginas por
// volta, a do primeiro e a do último pendente, que não dependem uma da
// outra: o processador as busca ao mesmo tempo (a mesma duas vezes não faz
// mal). Um caractere de quatro bytes não tem página: o bloco não pode tê-los
// (conferido antes).
template <class F>
inline void por_pagina(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t i,
                       __m512i v, const fins_de_caractere& f, mascara pendentes, F fazer) {
  while (pendentes != 0) {
    const unsigned alto = 63 - static_cast<unsigned>(__builtin_clzll(pendentes));
    const pagina_de a = achar_pagina(t, p, i + static_cast<std::size_t>(__builtin_ctzll(pendentes)),
                                     v, f, pendentes, pendentes & (0 - pendentes));
    const pagina_de b = achar_pagina(t, p, i + alto, v, f, pendentes, mascara{1} << alto);
    fazer(a.grupo, a.bytes);
    fazer(b.grupo, b.bytes);
    pendentes &= ~(a.grupo | b.grupo);
  }
}

std::size_t procurar_avx512(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t n,
                            std::size_t i) {
  const std::size_t inicio = i;
  const __m512i completa0 = _mm512_set1_epi8(static_cast<char>(t.iniciais_completas[0]));
  const __m512i completa1 = _mm512_set1_epi8(static_cast<char>(t.iniciais_completas[1]));
  __m512i anterior = _mm512_setzero_si512();
  while (n - i >= 64) {
    const __m512i v = B::carregar(p + i);
    if (B::entre(v, 0xF0, 0xFF) != 0) break;  // quatro bytes: sem equivalente, visto um a um
    const fins_de_caractere f = achar_fins(v, anterior, p, n, i);
    anterior = v;
    const mascara pendentes = f.fins & ~_mm512_cmpeq_epi8_mask(f.antes1, completa0) &
                              ~_mm512_cmpeq_epi8_mask(f.antes1, completa1);
    mascara faltam = 0;
    por_pagina(t, p, i, v, f, pendentes, [&](mascara grupo, __m512i bytes) {
      faltam |= grupo & _mm512_testn_epi8_mask(bytes, bytes);
    });
    if (faltam != 0) {
      return inicio_do_caractere(p, n, inicio,
                                 i + static_cast<std::size_t>(__builtin_ctzll(faltam)));
    }
    i += 64;
  }
  return inicio_do_caractere(p, n, inicio, i);
}

// A codificação de um bloco: cada byte ASCII e o último byte de cada
// caractere de mais de um byte dão um byte de saída (este, o da tabela); os
// demais bytes somem. Cada LF sai CR LF: cada metade do bloco é desdobrada,
// um CR antes de cada byte, e a compactação guarda o byte e, só antes dos
// LFs, o CR.
void codificar_avx512(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t n,
                      std::size_t* pi, unsigned char* s, std::size_t capacidade, std::size_t* pk) {
  constexpr mascara pares = 0x5555555555555555;
  constexpr mascara impares = ~pares;
  const std::size_t inicio = *pi;
  std::size_t i = *pi;
  std::size_t k = *pk;
  const __m512i crs = _mm512_set1_epi8('\r');
  __m512i anterior = _mm512_setzero_si512();
  while (n - i >= 64 && capacidade - k >= 128) {
    const __m512i v = B::carregar(p + i);
    if (B::entre(v, 0xF0, 0xFF) != 0) break;  // não passa pela procura; nunca chega aqui
    const fins_de_caractere f = achar_fins(v, anterior, p, n, i);
    anterior = v;
    __m512i bytes = v;
    por_pagina(t, p, i, v, f, f.fins, [&](mascara grupo, __m512i da_pagina) {
      bytes = _mm512_mask_mov_epi8(bytes, grupo, da_pagina);
    });
    const mascara saem = ~B::altos(v) | f.fins;
    const mascara lf = B::iguais(v, '\n');
    for (int metade = 0; metade < 2; ++metade) {
      const __m512i dobrados = _mm512_mask_mov_epi8(
          permutar(carregar_indices(metade == 0 ? dobrar_baixa : dobrar_alta), bytes), pares, crs);
      const mascara manter = _pdep_u64((saem >> (32 * metade)) & 0xFFFFFFFF, impares) |
                             _pdep_u64((lf >> (32 * metade)) & 0xFFFFFFFF, pares);
      _mm512_storeu_si512(s + k, _mm512_maskz_compress_epi8(manter, dobrados));
      k += contar(manter);
    }
    i += 64;
  }
  // O caractere que passa do último bloco ainda não saiu.
  *pi = inicio_do_caractere(p, n, inicio, i);
  *pk = k;
}

}  // namespace

namespace implementacao {

extern const funcoes avx512 = {
    "AVX-512", "avx512", decodificar<ops_avx512>, procurar_avx512, codificar_avx512, 128,
};

}  // namespace implementacao
