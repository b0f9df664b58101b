// Testes de muitos bytes de uma vez, para atravessar depressa os trechos
// ASCII, que são quase todo o texto real: palavras de oito bytes, e blocos de
// dezesseis. Cada teste de bloco dá uma máscara de 16 bits, um por byte: o bit
// k fala do byte p[k]. Com SSE2 (todo x86-64) cada teste custa duas ou três
// instruções; sem ele, os mesmos testes são feitos byte a byte e dão as mesmas
// máscaras.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PALAVRA_SSE2 1
#endif

namespace palavra {

inline std::uint64_t carregar(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void guardar(unsigned char* p, std::uint64_t w) { std::memcpy(p, &w, sizeof w); }

constexpr std::uint64_t repetir(unsigned char b) { return 0x0101010101010101ULL * b; }

// Bit alto ligado em cada byte de w que vale b ou tem o bit alto ligado; zero
// exatamente quando os oito bytes são ASCII e nenhum vale b.
inline std::uint64_t nao_ascii_ou_igual(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ repetir(b);
  return (w | ((x - repetir(1)) & ~x)) & repetir(0x80);
}

// Os blocos: quantos bytes cada um tem.
constexpr std::size_t tamanho = 16;

// Um bit além do último byte: ctz(m | alem) é 16 quando m é zero.
constexpr unsigned alem = 1u << tamanho;

inline unsigned primeiro(unsigned mascara) {
  return static_cast<unsigned>(std::countr_zero(mascara | alem));
}

#ifdef PALAVRA_SSE2

struct bloco {
  __m128i v;
};

inline bloco carregar_bloco(const unsigned char* p) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
}

inline void guardar_bloco(unsigned char* p, bloco b) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b.v);
}

// Bytes de 80 a FF.
inline unsigned altos(bloco b) { return static_cast<unsigned>(_mm_movemask_epi8(b.v)); }

inline unsigned iguais(bloco b, unsigned char c) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(b.v, _mm_set1_epi8(static_cast<char>(c)))));
}

// Bytes de `de` a `ate`, inclusive.
inline unsigned entre(bloco b, unsigned char de, unsigned char ate) {
  const __m128i acima =
      _mm_cmpeq_epi8(_mm_max_epu8(b.v, _mm_set1_epi8(static_cast<char>(de))), b.v);
  const __m128i abaixo =
      _mm_cmpeq_epi8(_mm_min_epu8(b.v, _mm_set1_epi8(static_cast<char>(ate))), b.v);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(acima, abaixo)));
}

#else

struct bloco {
  unsigned char b[tamanho];
};

inline bloco carregar_bloco(const unsigned char* p) {
  bloco b;
  std::memcpy(b.b, p, tamanho);
  return b;
}

inline void guardar_bloco(unsigned char* p, const bloco& b) { std::memcpy(p, b.b, tamanho); }

inline unsigned entre(const bloco& b, unsigned char de, unsigned char ate) {
  unsigned m = 0;
  for (std::size_t k = 0; k < tamanho; ++k) {
    if (b.b[k] >= de && b.b[k] <= ate) m |= 1u << k;
  }
  return m;
}

inline unsigned altos(const bloco& b) { return entre(b, 0x80, 0xFF); }

inline unsigned iguais(const bloco& b, unsigned char c) { return entre(b, c, c); }

#endif

}  // namespace palavra
