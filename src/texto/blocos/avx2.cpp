// Os laços em blocos com AVX2: blocos de 32 bytes. Compilado com -mavx2 e só
// chamado quando o processador o tem (implementacao.cpp).
#include <immintrin.h>

#include "texto/blocos/blocos.hpp"

namespace {

struct ops_avx2 {
  static constexpr std::size_t W = 32;
  static constexpr bool vetorial = true;

  static __m256i carregar(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void guardar(unsigned char* p, __m256i x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
  }
  static mascara altos(__m256i x) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
  static mascara iguais(__m256i x, unsigned char c) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(c)))));
  }
  static mascara entre(__m256i x, unsigned char de, unsigned char ate) {
    const __m256i y = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(de)));
    const __m256i limite = _mm256_set1_epi8(static_cast<char>(ate - de));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(y, limite), y)));
  }
};

}  // namespace

namespace implementacao {

extern const funcoes avx2 = {
    "AVX2",
    "avx2",
    decodificar<ops_avx2>,
    decodificar_e_procurar<ops_avx2>,
    procurar<ops_avx2>,
    codificar<ops_avx2>,
    3 * ops_avx2::W,
};

}  // namespace implementacao
