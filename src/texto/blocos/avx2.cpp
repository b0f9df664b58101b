// Os laços em blocos com AVX2: blocos de 32 bytes. Compilado com -mavx2 e só
// chamado quando o processador o tem (implementacao.cpp).
//
// O caminho próprio daqui é o da conversão numa passagem com uma tabela de
// um byte: cada bloco de 32 bytes do texto como foi lido é validado pela
// consulta de pares (pares_utf8.hpp), o byte de cada caractere sai no
// próprio bloco, e os bytes são juntados em grupos de oito por consulta. Os
// outros laços são os comuns de blocos.hpp.
#include <immintrin.h>

#include "texto/blocos/blocos.hpp"
#include "texto/blocos/pares_utf8.hpp"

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

__m256i carregar_tabela(const indices& x) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(x.b));
}

// Para o laço direto, em grupos de oito bytes: de oito bytes já juntos,
// de onde vem cada byte quando um CR entra antes de cada marcado em m.
struct posicoes_grupo {
  alignas(16) unsigned char b[256][16];
};

// De oito bytes já juntos, de que posição vem cada byte quando um CR entra
// antes de cada marcado em m; `cr`, a posição que dá o CR.
constexpr posicoes_grupo montar_abertura(unsigned char cr) {
  posicoes_grupo r{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int e = 0; e < 8; ++e) {
      if ((m >> e) & 1) r.b[m][k++] = cr;
      r.b[m][k++] = static_cast<unsigned char>(e);
    }
  }
  return r;
}

// Para o laço direto, em grupos de oito bytes, cada grupo na metade alta de
// uma origem de 16 bytes cuja metade baixa é só CRs. `juntar_no_alto[m]`: as
// posições (8 + e) dos bytes marcados em m, juntas no começo; carregadas em
// oito bytes, as posições de 8 a 15 ficam 0, um CR da origem.
// `abrir_crs[m]`: de oito bytes já juntos, de que posição vem cada byte
// quando um CR entra antes de cada marcado em m (15, um CR, no lugar dele).
struct posicoes_oito {
  alignas(8) unsigned char b[256][8];
};

constexpr posicoes_oito montar_juntar_no_alto() {
  posicoes_oito r{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int e = 0; e < 8; ++e) {
      if ((m >> e) & 1) r.b[m][k++] = static_cast<unsigned char>(8 + e);
    }
  }
  return r;
}

constexpr posicoes_oito juntar_no_alto = montar_juntar_no_alto();
constexpr posicoes_grupo abrir_crs = montar_abertura(15);

// Os bytes marcados em `saem` de um grupo de oito (na metade alta de
// `origem`), cada LF marcado em `lf` precedido de CR, gravados em s. Duas
// consultas e duas permutações, sem mistura.
inline void gravar_oito(unsigned char* s, __m128i origem, std::uint64_t saem, std::uint64_t lf) {
  const std::uint64_t lfs = _pext_u64(lf, saem);
  const __m128i posicoes =
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(juntar_no_alto.b[saem]));
  const __m128i abertura = _mm_load_si128(reinterpret_cast<const __m128i*>(abrir_crs.b[lfs]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s),
                   _mm_shuffle_epi8(origem, _mm_shuffle_epi8(posicoes, abertura)));
}

// Os caracteres que o laço direto acha no próprio bloco, fora os de C2 e C3
// por conta: as páginas de 64 caracteres com mais deles, até duas, cada uma
// consultada pelos seis bits baixos do último byte de cada caractere em
// quatro consultas de 16 entradas (a parte k guarda os bytes 16k..16k+15 da
// página combinados, por ou exclusivo, com os da parte anterior: as
// consultas fora da sua faixa dão 0, e o ou exclusivo das quatro deixa só a
// certa); e, de páginas de três bytes com um ou dois caracteres (€, ™),
// até dois caracteres avulsos, cada um por comparação dos seus três bytes,
// que custa menos que uma página. Os demais vão pela tabela, um a um. Cada
// byte guardado aqui vem já combinado, por ou exclusivo, com o último byte
// do seu caractere: o ou exclusivo com o bloco dá o byte da página, e 0 onde
// não há equivalente.
//
// Os lugares são sempre os mesmos: duas páginas de três bytes, duas de dois
// e dois avulsos, das escolhidas na tabela (tabela::lugares). O laço consulta sempre o primeiro
// lugar de cada espécie e os dois avulsos, sem contagem que dependa da tabela; o segundo lugar de
// página só se está ocupado. Um lugar vazio tem FF como byte antes do último, que nenhum bloco
// válido tem, e nunca acha nada.
struct achados_no_bloco {
  struct pagina {
    __m256i partes[4];
    __m256i antes1;   // o byte antes do último: o segundo (três bytes) ou a inicial (dois)
    __m256i inicial;  // a inicial, num de três bytes
    bool parte_zero;  // se há caractere com equivalente entre os 16 primeiros
  };
  struct avulso {
    __m256i ultimo;
    __m256i antes1;
    __m256i inicial;
    __m256i byte;
  };
  pagina de_tres[2];
  pagina de_dois[2];
  avulso a[2];
  bool segunda_de_tres;
  bool segunda_de_dois;
};

inline achados_no_bloco::pagina montar_pagina(const pagina_codigo::tabela& t, unsigned pagina) {
  const bool tres = pagina >= 0x20;
  achados_no_bloco::pagina d;
  d.partes[0] = _mm256_setzero_si256();
  __m256i anterior = _mm256_setzero_si256();
  const __m256i ultimos =
      _mm256_setr_epi8(-128, -127, -126, -125, -124, -123, -122, -121, -120, -119, -118, -117, -116,
                       -115, -114, -113, -128, -127, -126, -125, -124, -123, -122, -121, -120, -119,
                       -118, -117, -116, -115, -114, -113);
  for (unsigned parte = 0; parte < 4; ++parte) {
    const __m256i bytes = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.byte_de + 64 * pagina + 16 * parte)));
    // Os bytes da página com os últimos bytes 80 + 16 parte + 0..15.
    const __m256i com_ultimos = _mm256_xor_si256(
        bytes, _mm256_add_epi8(ultimos, _mm256_set1_epi8(static_cast<char>(16 * parte))));
    if (parte == 0) {
      // Sem nenhum com equivalente entre os 16 primeiros, a primeira parte
      // fica de fora: as consultas deles dão 0, e eles vão pela tabela.
      d.parte_zero = !_mm256_testz_si256(bytes, bytes);
      if (!d.parte_zero) continue;
    }
    d.partes[parte] = _mm256_xor_si256(com_ultimos, anterior);
    anterior = com_ultimos;
  }
  d.antes1 = _mm256_set1_epi8(static_cast<char>(tres ? 0x80 | (pagina & 0x3F) : 0xC0 | pagina));
  d.inicial = _mm256_set1_epi8(static_cast<char>(tres ? 0xE0 | (pagina >> 6) : 0));
  return d;
}

inline void preparar_achados(const pagina_codigo::tabela& t, achados_no_bloco& r) {
  const __m256i nunca = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i zero = _mm256_setzero_si256();
  for (auto* d : {&r.de_tres[0], &r.de_tres[1], &r.de_dois[0], &r.de_dois[1]}) {
    *d = {{zero, zero, zero, zero}, nunca, zero, false};
  }
  for (auto& d : r.a) d = {zero, nunca, zero, zero};
  r.segunda_de_tres = r.segunda_de_dois = false;
  const auto& lugares = t.lugares;
  for (unsigned k = 0; k < lugares.quantos_avulsos; ++k) {
    const unsigned cp = lugares.avulsos[k];
    auto& d = r.a[k];
    d.ultimo = _mm256_set1_epi8(static_cast<char>(0x80 | (cp & 0x3F)));
    d.antes1 = _mm256_set1_epi8(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    d.inicial = _mm256_set1_epi8(static_cast<char>(0xE0 | (cp >> 12)));
    d.byte = _mm256_set1_epi8(static_cast<char>(t.byte_de[cp] ^ (0x80 | (cp & 0x3F))));
  }
  unsigned tres = 0;
  unsigned dois = 0;
  for (unsigned k = 0; k < lugares.quantas_paginas; ++k) {
    const unsigned pagina = lugares.paginas[k];
    if (pagina >= 0x20) {
      r.de_tres[tres++] = montar_pagina(t, pagina);
    } else {
      r.de_dois[dois++] = montar_pagina(t, pagina);
    }
  }
  r.segunda_de_tres = tres == 2;
  r.segunda_de_dois = dois == 2;
}

// Os bytes repetidos que o laço direto compara, soma e subtrai, montados
// numa função à parte, que o compilador não abre: no laço, ele não conhece
// os valores e não os remonta a cada bloco de imediatos (três instruções e a
// espera de cada uma); os que não cabem nos registradores ele lê da memória.
struct constantes_do_laco {
  __m256i nibble, terceiro, bit_alto, ate_ef, c2, c3, quarenta, crs, lfs, a0, b0, c0, ate_9f;
};

[[gnu::noinline]] constantes_do_laco montar_constantes(bool dois_bytes_diretos) {
  constantes_do_laco r;
  r.nibble = _mm256_set1_epi8(0x0F);
  r.terceiro = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
  r.bit_alto = _mm256_set1_epi8(static_cast<char>(0x80));
  r.ate_ef = _mm256_set1_epi8(static_cast<char>(0xEF));
  // Sem dois_bytes_diretos, nenhum sai por conta: FF, que nenhum bloco
  // válido tem, no lugar de C2 e C3.
  r.c2 = _mm256_set1_epi8(static_cast<char>(dois_bytes_diretos ? 0xC2 : 0xFF));
  r.c3 = _mm256_set1_epi8(static_cast<char>(dois_bytes_diretos ? 0xC3 : 0xFF));
  r.quarenta = _mm256_set1_epi8(0x40);
  r.crs = _mm256_set1_epi8('\r');
  r.lfs = _mm256_set1_epi8('\n');
  r.a0 = _mm256_set1_epi8(static_cast<char>(0x90));
  r.b0 = _mm256_set1_epi8(static_cast<char>(0xA0));
  r.c0 = _mm256_set1_epi8(static_cast<char>(0xB0));
  r.ate_9f = _mm256_set1_epi8(static_cast<char>(0x9F));
  return r;
}

// A conversão numa passagem só (implementacao::funcoes::converter), em
// blocos de 32 bytes do texto como foi lido, validados pela consulta de
// pares com o bloco anterior. O laço avança sempre um bloco inteiro, para
// que o processador comece os blocos seguintes sem esperar o exame deste: o
// caractere cortado no fim sai com o bloco seguinte, pelo seu último byte
// (antes1 e antes2 vêm do anterior), e um CR no último byte espera o bloco
// seguinte: não sai, e o LF do começo dele sai com o seu CR. Ao parar, o
// caractere cortado e o CR voltam para antes do bloco que não passou
// (converter_avx2): *i fica no início de um caractere e nunca logo depois de
// um CR. Um byte de F0 para cima (quatro bytes: nenhuma página de um byte os
// tem) tira o bloco daqui.
// Cada byte ASCII sai como está, e cada caractere de mais de um byte sai no
// lugar do seu último byte: numa tabela com dois_bytes_diretos, os de C2
// A0..BF e C3 por conta (a continuação, mais 40 depois de C3); os das páginas
// do bloco, consultados no bloco; os demais da tabela, um a um, por cima do
// byte que o bloco pôs ali. Um sem equivalente, ou um CR seguido de outra
// coisa que não LF, deixa o bloco para o caminho exato.
implementacao::avanco converter_blocos(const pagina_codigo::tabela& t, const unsigned char* p,
                                       std::size_t n, implementacao::avanco desde, unsigned char* s,
                                       std::size_t capacidade) {
  // Montados aqui, e não recebidos: a saída (bytes, que podem estar em
  // qualquer lugar para o compilador) não os alcança, e eles são lidos uma
  // vez, fora do laço.
  achados_no_bloco achados;
  preparar_achados(t, achados);
  const std::size_t inicio = desde.lidos;
  std::size_t i = desde.lidos;
  std::size_t j = desde.normalizados;
  std::size_t k = desde.gravados;
  constexpr std::size_t W = B::W;
  const __m256i alto_anterior = carregar_tabela(por_alto_anterior);
  const __m256i baixo_anterior = carregar_tabela(por_baixo_anterior);
  const __m256i alto = carregar_tabela(por_alto);
  const constantes_do_laco constantes = montar_constantes(t.dois_bytes_diretos);
  const __m256i nibble = constantes.nibble;
  const __m256i terceiro = constantes.terceiro;
  const __m256i bit_alto = constantes.bit_alto;
  const __m256i ate_ef = constantes.ate_ef;
  const __m256i c2 = constantes.c2;
  const __m256i c3 = constantes.c3;
  const __m256i quarenta = constantes.quarenta;
  const __m256i crs = constantes.crs;
  const __m256i nada = _mm256_setzero_si256();
  const __m256i lfs = constantes.lfs;
  const __m256i a0 = constantes.a0;
  const __m256i b0 = constantes.b0;
  const __m256i c0 = constantes.c0;
  const __m256i ate_9f = constantes.ate_9f;
  __m256i anterior = nada;  // começo de caractere: nada pendente
  while (n - i >= W && capacidade - k >= 2 * W) {
    const __m256i v = B::carregar(p + i);
    const __m256i meio = _mm256_permute2x128_si256(anterior, v, 0x21);
    const __m256i antes1 = _mm256_alignr_epi8(v, meio, 15);
    const __m256i antes2 = _mm256_alignr_epi8(v, meio, 14);
    const __m256i por_par = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(
                             alto_anterior, _mm256_and_si256(_mm256_srli_epi16(antes1, 4), nibble)),
                         _mm256_shuffle_epi8(baixo_anterior, _mm256_and_si256(antes1, nibble))),
        _mm256_shuffle_epi8(alto, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    // A terceira continuação desfaz o erro de duas seguidas; a quarta não
    // precisa: um byte de F0 para cima já é erro aqui. A terceira é também
    // o último byte de um caractere de três bytes.
    const __m256i terceira = _mm256_and_si256(_mm256_subs_epu8(antes2, terceiro), bit_alto);
    const __m256i e_lf = _mm256_cmpeq_epi8(v, lfs);
    const __m256i depois_de_cr = _mm256_cmpeq_epi8(antes1, crs);
    // Um CR seguido de outra coisa que não LF também tira o bloco; o do
    // último byte se vê no bloco seguinte.
    const __m256i erros = _mm256_or_si256(
        _mm256_or_si256(_mm256_xor_si256(terceira, por_par), _mm256_subs_epu8(v, ate_ef)),
        _mm256_andnot_si256(e_lf, depois_de_cr));
    if (!_mm256_testz_si256(erros, erros)) break;
    // Bloco válido: saem os bytes ASCII (menos o CR do último byte) e o
    // último byte de cada caractere; não saem as iniciais (de C0 para cima) e o segundo byte dos
    // de três (depois de uma inicial de E0 para cima), bit alto de cada
    // subtração com saturação. O byte antes do primeiro vem do bloco
    // anterior.
    const mascara cr = B::altos(_mm256_cmpeq_epi8(v, crs));
    const mascara saem = ~B::altos(_mm256_or_si256(_mm256_subs_epu8(v, quarenta),
                                                   _mm256_subs_epu8(antes1, terceiro))) &
                         ~(cr & ultimo<B>)&todos<B>;
    // O CR do último byte espera o bloco seguinte, e o LF do começo deste,
    // depois do CR que o anterior deixou, sai com o seu CR.
    const mascara lf_isolado = B::altos(e_lf) & ~(cr << 1);
    const __m256i depois_de_c3 = _mm256_cmpeq_epi8(antes1, c3);
    const __m256i diretos = _mm256_or_si256(
        depois_de_c3,
        _mm256_and_si256(_mm256_cmpeq_epi8(antes1, c2), _mm256_cmpgt_epi8(v, ate_9f)));
    __m256i bytes = _mm256_add_epi8(v, _mm256_and_si256(depois_de_c3, quarenta));
    // Os caracteres que não saem por conta: os bytes altos que saem.
    mascara pela_tabela = B::altos(_mm256_andnot_si256(diretos, v)) & saem;
    const mascara fins_tres = B::altos(terceira);
    if (pela_tabela != 0) {
      // Os seis bits baixos de cada continuação, e eles menos 16, 32 e 48.
      const __m256i seis = _mm256_sub_epi8(v, bit_alto);
      const __m256i seis1 = _mm256_sub_epi8(v, a0);
      const __m256i seis2 = _mm256_sub_epi8(v, b0);
      const __m256i seis3 = _mm256_sub_epi8(v, c0);
      // As páginas e os avulsos de três bytes só num bloco com um caractere
      // de três bytes, e as de dois só num com um de dois fora dos por
      // conta: num texto, cada desvio vai quase sempre para o mesmo lado.
      const bool com_tres = fins_tres != 0;
      const bool com_dois = (pela_tabela & ~fins_tres) != 0;
      __m256i delas = nada;
      const auto consultar = [&](const achados_no_bloco::pagina& pg, __m256i nesta) {
        // Os 16 primeiros de uma página só com as bordas de um caractere
        // (0x80 + 0..15, sem equivalente) dão 0 no ou exclusivo: a primeira
        // consulta só se há algum deles.
        __m256i byte = _mm256_xor_si256(_mm256_shuffle_epi8(pg.partes[1], seis1),
                                        _mm256_xor_si256(_mm256_shuffle_epi8(pg.partes[2], seis2),
                                                         _mm256_shuffle_epi8(pg.partes[3], seis3)));
        if (pg.parte_zero) byte = _mm256_xor_si256(byte, _mm256_shuffle_epi8(pg.partes[0], seis));
        delas = _mm256_or_si256(delas, _mm256_and_si256(nesta, byte));
      };
      const auto de_tres = [&](const achados_no_bloco::pagina& pg) {
        consultar(pg, _mm256_and_si256(_mm256_cmpeq_epi8(antes1, pg.antes1),
                                       _mm256_cmpeq_epi8(antes2, pg.inicial)));
      };
      if (com_tres) {
        de_tres(achados.de_tres[0]);
        if (achados.segunda_de_tres) de_tres(achados.de_tres[1]);
        for (const auto& av : achados.a) {
          const __m256i este =
              _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, av.ultimo),
                                                _mm256_cmpeq_epi8(antes1, av.antes1)),
                               _mm256_cmpeq_epi8(antes2, av.inicial));
          delas = _mm256_or_si256(delas, _mm256_and_si256(este, av.byte));
        }
      }
      if (com_dois) {
        consultar(achados.de_dois[0], _mm256_cmpeq_epi8(antes1, achados.de_dois[0].antes1));
        if (achados.segunda_de_dois) {
          consultar(achados.de_dois[1], _mm256_cmpeq_epi8(antes1, achados.de_dois[1].antes1));
        }
      }
      // Achado nas páginas, cada um vira o seu byte; um sem equivalente, 0
      // (onde nenhum outro que vai pela tabela fica 0: o último byte de um
      // caractere é alto). Os que as páginas não mudaram vão pela tabela.
      bytes = _mm256_xor_si256(bytes, delas);
      if ((B::altos(_mm256_cmpeq_epi8(bytes, nada)) & pela_tabela) != 0) break;
      pela_tabela &= B::altos(_mm256_cmpeq_epi8(delas, nada));
    }
    // Onde começa cada grupo de oito na saída: os bytes que saem e os CRs
    // dos grupos anteriores, contados de uma vez numa máscara de 64 bits.
    const std::uint64_t saem_e_crs = saem | (lf_isolado << 32);
    const std::size_t depois_do_1 = contar(saem_e_crs & 0x000000FF000000FFu);
    const std::size_t depois_do_2 = contar(saem_e_crs & 0x0000FFFF0000FFFFu);
    const std::size_t depois_do_3 = contar(saem_e_crs & 0x00FFFFFF00FFFFFFu);
    const std::size_t no_bloco = contar(saem_e_crs);
    const __m256i grupos_pares = _mm256_unpacklo_epi64(crs, bytes);
    const __m256i grupos_impares = _mm256_unpackhi_epi64(crs, bytes);
    gravar_oito(s + k, _mm256_castsi256_si128(grupos_pares), saem & 0xFF, lf_isolado & 0xFF);
    gravar_oito(s + k + depois_do_1, _mm256_castsi256_si128(grupos_impares), (saem >> 8) & 0xFF,
                (lf_isolado >> 8) & 0xFF);
    gravar_oito(s + k + depois_do_2, _mm256_extracti128_si256(grupos_pares, 1), (saem >> 16) & 0xFF,
                (lf_isolado >> 16) & 0xFF);
    gravar_oito(s + k + depois_do_3, _mm256_extracti128_si256(grupos_impares, 1), saem >> 24,
                lf_isolado >> 24);
    // Os caracteres das outras páginas, da tabela, por cima do byte que o
    // bloco pôs no lugar de cada um, sem desvio entre dois e três bytes.
    unsigned falta = 0;
    for (; pela_tabela != 0; pela_tabela &= pela_tabela - 1) {
      const std::size_t q = static_cast<std::size_t>(__builtin_ctzll(pela_tabela));
      const unsigned char* c = p + i + q;
      const unsigned b0_ = c[0];
      const unsigned b1 = c[-1];
      // O byte dois antes só conta num caractere de três bytes, que começa
      // no máximo ali; antes do começo do texto, lê-se outro qualquer.
      const unsigned b2 = c[(i + q >= inicio + 2) ? -2 : -1];
      const unsigned dois = ((b1 & 0x1Fu) << 6) | (b0_ & 0x3Fu);
      const unsigned tres = ((b2 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b0_ & 0x3Fu);
      const unsigned de_dois = 0u - static_cast<unsigned>(b1 >= 0xC0);
      const unsigned char byte = t.byte_de[tres ^ ((tres ^ dois) & de_dois)];
      falta |= byte == 0;
      const mascara antes = (mascara{1} << q) - 1;
      s[k + contar(saem & antes) + contar(lf_isolado & antes)] = byte;
    }
    if (falta != 0) break;
    anterior = v;
    k += no_bloco;
    j += W - contar(cr);
    i += W;
  }
  return {i, j, k};
}

implementacao::avanco converter_avx2(const pagina_codigo::tabela& t, const unsigned char* p,
                                     std::size_t n, implementacao::avanco desde, unsigned char* s,
                                     std::size_t capacidade) {
  auto [i, j, k] = converter_blocos(t, p, n, desde, s, capacidade);
  // O que o último bloco aceito deixou para o seguinte volta: o CR do último
  // byte (que não saiu nem conta em j) e o caractere cortado no fim (que não
  // saiu, e conta em j).
  if (i != desde.lidos) {
    const unsigned ultimo_byte = p[i - 1];
    if (ultimo_byte == '\r') {
      --i;
    } else {
      const std::size_t cortados = ultimo_byte >= 0xC0 ? 1 : p[i - 2] >= 0xE0 ? 2 : 0;
      i -= cortados;
      j -= cortados;
    }
  }
  return {i, j, k};
}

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
    converter_avx2,
    converter_dois_bytes<ops_avx2>,
};

}  // namespace implementacao
