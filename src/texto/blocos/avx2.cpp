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

using B = ops_avx2;

// Para a codificação, em grupos de oito bytes. `juntar[m]`: as posições dos
// bytes marcados em m, juntas no começo (0x80 no resto, que dá 0 no
// vpshufb). `com_crs[m]`: de oito bytes já juntos, onde cai cada um quando
// um CR entra antes de cada marcado em m (0x80 no lugar do CR).
struct posicoes_grupo {
  alignas(16) unsigned char b[256][16];
};

constexpr posicoes_grupo montar_juntar() {
  posicoes_grupo r{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int e = 0; e < 8; ++e) {
      if ((m >> e) & 1) r.b[m][k++] = static_cast<unsigned char>(e);
    }
    while (k < 16) r.b[m][k++] = 0x80;
  }
  return r;
}

constexpr posicoes_grupo montar_com_crs() {
  posicoes_grupo r{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int e = 0; e < 8; ++e) {
      if ((m >> e) & 1) r.b[m][k++] = 0x80;
      r.b[m][k++] = static_cast<unsigned char>(e);
    }
  }
  return r;
}

constexpr posicoes_grupo juntar = montar_juntar();
constexpr posicoes_grupo com_crs = montar_com_crs();

// Os bytes marcados em `saem` de um grupo de oito (os bytes 8g..8g+7 de
// `origem`, g = 0 ou 1), cada LF precedido de CR, gravados em s; diz quantos.
inline std::size_t guardar_grupo(unsigned char* s, __m128i origem, unsigned g, unsigned saem,
                                 unsigned lf) {
  const unsigned lfs = _pext_u32(lf, saem);
  const __m128i posicoes =
      _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(juntar.b[saem])),
                   _mm_set1_epi8(static_cast<char>(8 * g)));
  const __m128i abertura = _mm_load_si128(reinterpret_cast<const __m128i*>(com_crs.b[lfs]));
  const __m128i bytes = _mm_shuffle_epi8(origem, _mm_shuffle_epi8(posicoes, abertura));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s),
                   _mm_blendv_epi8(bytes, _mm_set1_epi8('\r'), abertura));
  return static_cast<std::size_t>(__builtin_popcount(saem) + __builtin_popcount(lfs));
}

// A codificação em blocos de 32 bytes, qualquer que seja o texto: cada byte
// ASCII e o último byte de cada caractere de mais de um byte dão um byte de
// saída; os outros somem. Numa tabela em que os caracteres de U+0080 a
// U+00FF saem como o próprio valor, os de iniciais C2 e C3 saem por conta (a
// continuação, mais 40 depois de C3); os demais, da tabela, um a um. Os
// bytes que saem são juntados em grupos de oito por consulta, com o CR de
// cada LF no lugar. Um caractere que começa num bloco e acaba no seguinte
// sai com o seguinte.
void codificar_avx2(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t n,
                    std::size_t* pi, unsigned char* s, std::size_t capacidade, std::size_t* pk) {
  constexpr std::size_t W = B::W;
  const std::size_t inicio = *pi;
  std::size_t i = *pi;
  std::size_t k = *pk;
  const __m256i c2 = _mm256_set1_epi8(static_cast<char>(0xC2));
  const __m256i c3 = _mm256_set1_epi8(static_cast<char>(0xC3));
  const __m256i quarenta = _mm256_set1_epi8(0x40);
  const bool latin1 = t.latin1_direto;
  __m256i anterior = _mm256_setzero_si256();
  while (n - i >= 2 * W && capacidade - k >= 3 * W) {
    const __m256i v = B::carregar(p + i);
    const mascara altos = B::altos(v);
    const mascara lf = B::iguais(v, '\n');
    if ((altos | lf) == 0) {
      B::guardar(s + k, v);
      k += W;
      anterior = v;
      i += W;
      continue;
    }
    const mascara cont = B::entre(v, 0x80, 0xBF);
    const mascara seguinte = continuacao(p[i + W]);
    const mascara fins = cont & ~((cont >> 1) | (seguinte << (W - 1)));
    const mascara saem = (~altos & todos<B>) | fins;
    // O byte antes de cada posição (o primeiro vem do bloco anterior).
    const __m256i antes1 = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(anterior, v, 0x21), 15);
    __m256i bytes = v;
    mascara pela_tabela = fins;
    if (latin1) {
      const __m256i depois_de_c3 = _mm256_cmpeq_epi8(antes1, c3);
      bytes = _mm256_add_epi8(v, _mm256_and_si256(depois_de_c3, quarenta));
      pela_tabela &= ~static_cast<mascara>(static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_or_si256(depois_de_c3, _mm256_cmpeq_epi8(antes1, c2)))));
    }
    if (pela_tabela != 0) {
      alignas(32) unsigned char da_tabela[W];
      B::guardar(da_tabela, bytes);
      for (; pela_tabela != 0; pela_tabela &= pela_tabela - 1) {
        const std::size_t q = static_cast<std::size_t>(__builtin_ctzll(pela_tabela));
        const unsigned char* c = p + i + q;
        // O byte dois antes só conta num caractere de três bytes, que começa
        // no máximo ali.
        const unsigned b2 = i + q >= inicio + 2 ? c[-2] : 0;
        const unsigned indice =
            c[-1] >= 0xC0 ? ((c[-1] & 0x1Fu) << 6) | (c[0] & 0x3Fu)
                          : ((b2 & 0x0Fu) << 12) | ((c[-1] & 0x3Fu) << 6) | (c[0] & 0x3Fu);
        da_tabela[q] = t.byte_de[indice];
      }
      bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(da_tabela));
    }
    const __m128i baixa = _mm256_castsi256_si128(bytes);
    const __m128i alta = _mm256_extracti128_si256(bytes, 1);
    const auto s32 = static_cast<std::uint32_t>(saem);
    const auto l32 = static_cast<std::uint32_t>(lf);
    k += guardar_grupo(s + k, baixa, 0, s32 & 0xFF, l32 & 0xFF);
    k += guardar_grupo(s + k, baixa, 1, (s32 >> 8) & 0xFF, (l32 >> 8) & 0xFF);
    k += guardar_grupo(s + k, alta, 0, (s32 >> 16) & 0xFF, (l32 >> 16) & 0xFF);
    k += guardar_grupo(s + k, alta, 1, s32 >> 24, l32 >> 24);
    anterior = v;
    i += W;
  }
  // O caractere que passa do último bloco ainda não saiu.
  *pi = inicio_do_caractere(p, n, inicio, i);
  *pk = k;
}

}  // namespace

namespace implementacao {

extern const funcoes avx2 = {
    "AVX2",
    "avx2",
    decodificar<ops_avx2>,
    decodificar_e_procurar<ops_avx2>,
    procurar<ops_avx2>,
    codificar_avx2,
    3 * ops_avx2::W,
};

}  // namespace implementacao
