// Os laços em blocos com SSE2, que todo x86-64 tem: blocos de 16 bytes, cada
// teste em duas ou três instruções.
#include <emmintrin.h>

#include "texto/blocos/blocos.hpp"

namespace {

struct ops_sse2 {
  static constexpr std::size_t W = 16;
  static constexpr bool vetorial = true;

  static __m128i carregar(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void guardar(unsigned char* p, __m128i x) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
  }
  static mascara altos(__m128i x) { return static_cast<unsigned>(_mm_movemask_epi8(x)); }
  static mascara iguais(__m128i x, unsigned char c) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)))));
  }
  // x - de <= ate - de, sem sinal: min(y, limite) == y.
  static mascara entre(__m128i x, unsigned char de, unsigned char ate) {
    const __m128i y = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(de)));
    const __m128i limite = _mm_set1_epi8(static_cast<char>(ate - de));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(y, limite), y)));
  }
};

}  // namespace

namespace implementacao {

extern const funcoes sse2 = {
    "SSE2",
    "sse2",
    decodificar<ops_sse2>,
    decodificar_e_procurar<ops_sse2>,
    procurar<ops_sse2>,
    codificar<ops_sse2>,
    3 * ops_sse2::W,
    converter<ops_sse2>,
    converter_dois_bytes<ops_sse2>,
};

}  // namespace implementacao
