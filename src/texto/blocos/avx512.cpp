// Os laços em blocos com AVX-512 (BW, VBMI e VBMI2): blocos de 64 bytes, com
// máscaras de um bit por byte, permutação de bytes e compactação. Compilado
// com essas instruções e só chamado quando o processador as tem
// (implementacao.cpp).
//
// Os caminhos próprios daqui são os da conversão numa passagem, com as duas
// formas de tabela; os outros laços são os comuns de blocos.hpp. O byte de
// um caractere de dois ou três bytes de uma página de um byte sai da tabela
// por páginas de 64 caracteres: todos os caracteres de um bloco que têm o
// mesmo começo (a inicial de um caractere de dois bytes, ou os dois
// primeiros bytes de um de três) estão na mesma página, e o último byte de
// cada um dá, nos seus seis bits baixos, a posição nela. Com até oito
// páginas na tabela (oito em windows-1252), todas são consultadas de uma vez
// por bloco.
#include <immintrin.h>

#include "texto/blocos/blocos.hpp"

namespace {

struct ops_avx512 {
  static constexpr std::size_t W = 64;
  static constexpr bool vetorial = true;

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
};

using B = ops_avx512;

// Para _mm512_permutex2var_epi8(v, ..., anterior): o byte k - 1 e o byte
// k - 2 do bloco, vindos do fim do bloco anterior (64 + m é o byte m dele)
// nas primeiras posições.
constexpr indices um_antes = montar([](int k) { return k >= 1 ? k - 1 : 127; });
constexpr indices dois_antes = montar([](int k) { return k >= 2 ? k - 2 : 126 + k; });

__m512i carregar_indices(const indices& x) { return _mm512_load_si512(x.b); }

// As continuações (80..BF): os bytes abaixo de C0 com sinal, numa comparação.
inline mascara continuacoes(__m512i v) {
  return _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
}

// Os bytes de `tabela` nas posições dos seis bits baixos de cada byte de
// `posicoes` (a forma com máscara evita um falso aviso do GCC 12).
inline __m512i permutar(__m512i posicoes, __m512i tabela) {
  return _mm512_maskz_permutexvar_epi8(~mascara{0}, posicoes, tabela);
}

// As páginas da tabela (até oito) nos registradores, consultadas todas de
// uma vez pela marca de cada uma (tabela_um_byte.hpp), que o byte antes do
// último de um caractere dá numa permutação de 128 entradas. Nos de três
// bytes, a inicial que a página pede é conferida à parte. Os bytes saem de
// quatro permutações de duas páginas, escolhidas pelos bits 1 e 2 do
// número; a procura só precisa dos bits de `tem`. Uma tabela em que a marca
// não distingue as páginas fica com quantas 0: o bloco vai de página em
// página.
struct paginas_fixas {
  unsigned quantas = 0;
  __m512i marca_baixa;  // pelo segundo byte de um caractere de três bytes (80..BF)
  __m512i marca_alta;   // pela inicial de um de dois bytes (C0..FF)
  __m512i inicial;      // pelo número da página: a inicial de três bytes que ela pede
  __m512i tem;          // um bit por caractere, oito bytes por página: se tem equivalente
  __m512i bytes[pagina_codigo::tabela::max_paginas];
};

inline void preparar_paginas(const pagina_codigo::tabela& t, paginas_fixas& r) {
  r.quantas = t.paginas_por_marca ? t.quantas_paginas : 0;
  for (unsigned k = 0; k < pagina_codigo::tabela::max_paginas; ++k) {
    r.bytes[k] =
        k < r.quantas ? _mm512_loadu_si512(t.byte_de + 64 * t.paginas[k]) : _mm512_setzero_si512();
  }
  r.marca_baixa = _mm512_load_si512(t.marca_pagina);
  r.marca_alta = _mm512_load_si512(t.marca_pagina + 64);
  r.inicial = _mm512_load_si512(t.inicial_pagina);
  r.tem = _mm512_load_si512(t.tem_equivalente);
}

// Dos fins de caractere marcados em `fins` (o último byte de caracteres de
// dois ou três bytes), os que têm equivalente; o byte de cada um vai para a
// sua posição em `bytes`. Um de quatro bytes não acha página: o byte dois
// antes do fim dele é uma continuação, nunca a inicial pedida.
inline __mmask64 nas_paginas(const paginas_fixas& pg, __m512i v, __m512i antes1, __m512i antes2,
                             __mmask64 fins, __m512i& bytes) {
  const __m512i marca = _mm512_permutex2var_epi8(pg.marca_baixa, antes1, pg.marca_alta);
  const __mmask64 de_dois =
      _mm512_cmpge_epu8_mask(antes1, _mm512_set1_epi8(static_cast<char>(0xC0)));
  const __mmask64 na_pagina =
      fins & _mm512_movepi8_mask(marca) &
      (de_dois | _mm512_cmpeq_epi8_mask(antes2, permutar(marca, pg.inicial)));
  // A posição nas duas páginas do par: os seis bits baixos do último byte e
  // o bit 6 da marca.
  const __m512i posicao = _mm512_ternarylogic_epi32(v, marca, _mm512_set1_epi8(0x40), 0xD8);
  const __m512i par0 = _mm512_permutex2var_epi8(pg.bytes[0], posicao, pg.bytes[1]);
  const __m512i par1 = _mm512_permutex2var_epi8(pg.bytes[2], posicao, pg.bytes[3]);
  const __m512i par2 = _mm512_permutex2var_epi8(pg.bytes[4], posicao, pg.bytes[5]);
  const __m512i par3 = _mm512_permutex2var_epi8(pg.bytes[6], posicao, pg.bytes[7]);
  const __mmask64 bit1 = _mm512_test_epi8_mask(marca, _mm512_set1_epi8(2));
  const __mmask64 bit2 = _mm512_test_epi8_mask(marca, _mm512_set1_epi8(4));
  const __m512i baixos = _mm512_mask_mov_epi8(par0, bit1, par1);
  const __m512i altos = _mm512_mask_mov_epi8(par2, bit1, par3);
  const __m512i da_tabela = _mm512_mask_mov_epi8(baixos, bit2, altos);
  bytes = _mm512_mask_mov_epi8(bytes, na_pagina, da_tabela);
  return _mm512_mask_test_epi8_mask(na_pagina, da_tabela, da_tabela);
}

// Grava em s os bytes de `bytes` marcados em `saem`, cada LF (marcado em
// `lf`) precedido de CR; diz quantos gravou (até 128). Os que saem são
// juntados por uma compactação, e uma expansão abre, entre eles, o lugar de
// cada CR: desdobrado cada um num par (lugar de um CR, o byte), só os pares
// dos LFs guardam o primeiro, e o que sobra diz onde cada byte cai.
inline std::size_t guardar_com_crs(unsigned char* s, __m512i bytes, mascara saem, mascara lf) {
  constexpr mascara pares = 0x5555555555555555;
  constexpr mascara impares = ~pares;
  const __m512i juntos = _mm512_maskz_compress_epi8(saem, bytes);
  const std::size_t m = contar(saem);
  // Sem desvio para o bloco sem LF, que o processador erraria a cada linha.
  const __m512i crs = _mm512_set1_epi8('\r');
  const mascara l = _pext_u64(lf, saem);  // os LFs entre os que saem
  const mascara l_baixa = l & 0xFFFFFFFF;
  const mascara l_alta = l >> 32;
  const mascara onde_baixa = _pext_u64(impares, _pdep_u64(l_baixa, pares) | impares);
  const mascara onde_alta = _pext_u64(impares, _pdep_u64(l_alta, pares) | impares);
  const std::size_t total = m + contar(l);
  const std::size_t saem_baixa = 32 + contar(l_baixa);  // se m passa de 32
  if (total <= 64) {
    // Uma expansão só (quase todo bloco de texto comum).
    const mascara onde = saem_baixa < 64 ? onde_baixa | (onde_alta << saem_baixa) : onde_baixa;
    B::guardar(s, _mm512_mask_expand_epi8(crs, onde, juntos));
    return total;
  }
  B::guardar(s, _mm512_mask_expand_epi8(crs, onde_baixa, juntos));
  // A metade alta, embaixo (a forma com máscara evita o falso aviso do GCC 12).
  const __m512i alta = _mm512_maskz_shuffle_i64x2(0xFF, juntos, juntos, 0xEE);
  B::guardar(s + saem_baixa, _mm512_mask_expand_epi8(crs, onde_alta, alta));
  return total;
}

// Como guardar_com_crs, com no máximo um LF marcado em `lf`: os que saem,
// juntados, são gravados duas vezes, a segunda um byte adiante e só do LF
// em diante, e o CR entra no lugar que sobra antes dele. Sem LF, a segunda
// gravação não grava nada, e o CR cai logo depois dos 64 bytes, onde o
// bloco seguinte grava por cima (s tem lugar para 128).
inline std::size_t guardar_com_um_cr(unsigned char* s, __m512i bytes, mascara saem, mascara lf) {
  const __m512i juntos = _mm512_maskz_compress_epi8(saem, bytes);
  const mascara l = _pext_u64(lf, saem);  // o LF entre os que saem
  B::guardar(s, juntos);
  _mm512_mask_storeu_epi8(s + 1, ~(l - 1), juntos);
  s[_tzcnt_u64(l)] = '\r';
  return contar(saem) + (l != 0);
}

// O que um bloco convertido por conta deixa para o seguinte: se o seu último
// byte era C2, C3 ou CR (0 ou 1).
struct vindos_do_bloco {
  mascara c2 = 0;
  mascara c3 = 0;
  mascara cr = 0;
};

// Os blocos seguidos que saem por conta (ver converter_avx512), num laço só
// deles: num texto cujas letras fora do ASCII são de C2 e C3 (as do Latin-1)
// quase todo bloco é assim, e cada um passa aqui com poucas operações e sem o estado que os outros
// blocos pedem, nos registradores que o laço geral gasta com as páginas. Para antes do primeiro
// bloco que não é assim; o mesmo contrato do laço geral, de onde vem e para onde volta (o caractere
// e o CR cortados no fim do último bloco ficam em `vindos`, já contados em *pi).
[[gnu::always_inline]] inline void converter_por_conta(const unsigned char* p, std::size_t n,
                                                       std::size_t* pi, std::size_t* pj,
                                                       unsigned char* s, std::size_t capacidade,
                                                       std::size_t* pk, vindos_do_bloco* vindos) {
  std::size_t i = *pi;
  std::size_t j = *pj;
  std::size_t k = *pk;
  mascara c2_antes = vindos->c2;
  mascara c3_antes = vindos->c3;
  mascara cr_antes = vindos->cr;
  const __m512i quarenta = _mm512_set1_epi8(0x40);
  constexpr mascara ultimo_byte = mascara{1} << 63;
  while (n - i >= 64 && capacidade - k >= 128) {
    const __m512i v = B::carregar(p + i);
    const mascara altos = B::altos(v);
    const mascara iniciais_todas =
        _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const mascara cont = altos ^ iniciais_todas;
    const mascara cr = B::iguais(v, '\r');
    const mascara lf = B::iguais(v, '\n');
    const mascara c2 = B::iguais(v, 0xC2);
    const mascara c3 = B::iguais(v, 0xC3);
    const mascara iniciais = c2 | c3;
    // Onde há uma continuação, 80..9F é o bit 5 apagado.
    const mascara bit5_apagado = _mm512_testn_epi8_mask(v, _mm512_set1_epi8(0x20));
    const mascara fora = (iniciais_todas ^ iniciais) |
                         (cont ^ ((iniciais << 1) | c2_antes | c3_antes)) |
                         (((c2 << 1) | c2_antes) & bit5_apagado) | (((cr << 1) | cr_antes) & ~lf);
    if (fora != 0) break;
    const __m512i bytes = _mm512_mask_add_epi8(v, (c3 << 1) | c3_antes, v, quarenta);
    // O CR do último byte espera o bloco seguinte.
    const mascara saem = ~(iniciais | (cr & ultimo_byte));
    const mascara lf_isolado = lf & ~(cr << 1);
    // Num texto com CR LF, sempre o primeiro caminho; num com LF, quase
    // sempre um LF por bloco, sem a expansão.
    if (lf_isolado == 0) {
      B::guardar(s + k, _mm512_maskz_compress_epi8(saem, bytes));
      k += contar(saem);
    } else if ((lf_isolado & (lf_isolado - 1)) == 0) {
      k += guardar_com_um_cr(s + k, bytes, saem, lf_isolado);
    } else {
      k += guardar_com_crs(s + k, bytes, saem, lf_isolado);
    }
    c2_antes = c2 >> 63;
    c3_antes = c3 >> 63;
    cr_antes = cr >> 63;
    j += 64 - contar(cr);
    i += 64;
  }
  *pi = i;
  *pj = j;
  *pk = k;
  *vindos = {c2_antes, c3_antes, cr_antes};
}

// A conversão numa passagem só (implementacao::funcoes::converter), do texto
// como foi lido direto para os bytes da página. As iniciais somem, o último
// byte de cada caractere dá o byte da página, cada LF isolado ganha o seu CR
// e cada CR LF sai como está.
//
// O laço avança sempre um bloco inteiro, para que o processador leia os
// blocos seguintes sem esperar o exame deste. Um caractere cortado no fim do
// bloco sai no bloco seguinte, pelo seu último byte (antes1 e antes2 vêm do
// anterior); um CR no último byte não sai, e o LF no começo do bloco
// seguinte sai como um LF isolado, com o seu CR. Ao parar, o caractere
// cortado e o CR voltam para antes do bloco que não passou: *i fica no
// início de um caractere e nunca logo depois de um CR.
//
// Num bloco em que cada byte alto é uma inicial C2 ou C3 seguida de uma
// continuação (A0..BF depois de C2), numa tabela com dois_bytes_diretos, o
// byte sai por conta: a continuação, mais 40 depois de C3. Os outros blocos,
// com as páginas da tabela nos registradores, são validados aqui mesmo e
// cada caractere sai das páginas; sem elas, ou num bloco com um erro, um
// caractere de quatro bytes, um sem equivalente ou um CR sem LF depois, o
// laço para antes do bloco, e o caminho exato decide.
implementacao::avanco converter_avx512(const pagina_codigo::tabela& t, const unsigned char* p,
                                       std::size_t n, implementacao::avanco desde, unsigned char* s,
                                       std::size_t capacidade) {
  std::size_t i = desde.lidos;
  std::size_t j = desde.normalizados;
  std::size_t k = desde.gravados;
  const __m512i quarenta = _mm512_set1_epi8(0x40);
  const __m512i e0s = _mm512_set1_epi8(static_cast<char>(0xE0));
  const __m512i f0s = _mm512_set1_epi8(static_cast<char>(0xF0));
  const __m512i eds = _mm512_set1_epi8(static_cast<char>(0xED));
  const __m512i bit5 = _mm512_set1_epi8(0x20);
  const bool diretos = t.dois_bytes_diretos;
  paginas_fixas paginas;
  preparar_paginas(t, paginas);
  // O que o último bloco aceito deixou para este, nos bits 0 e 1: as
  // continuações que as suas iniciais pedem, os últimos bytes dos
  // caracteres que elas começam, e se o último byte dele era C2, C3, E0, ED
  // ou CR. `cortados`: quantos bytes do fim dele voltam se o laço parar
  // aqui, e quantos deles já contam em j (um CR não conta).
  mascara pedidas = 0;
  mascara fins_vindos = 0;
  mascara c2_antes = 0;
  mascara c3_antes = 0;
  mascara e0_antes = 0;
  mascara ed_antes = 0;
  mascara cr_antes = 0;
  std::size_t cortados = 0;
  std::size_t cortados_em_j = 0;
  // Quantos blocos seguidos saíram por conta aqui (até dois).
  unsigned por_conta_seguidos = 0;
  __m512i anterior = _mm512_setzero_si512();
  constexpr mascara ultimo_byte = mascara{1} << 63;
  while (n - i >= 64 && capacidade - k >= 128) {
    const __m512i v = B::carregar(p + i);
    const mascara altos = B::altos(v);
    const mascara cont = continuacoes(v);
    const mascara cr = B::iguais(v, '\r');
    const mascara lf = B::iguais(v, '\n');
    const mascara c2 = B::iguais(v, 0xC2);
    const mascara c3 = B::iguais(v, 0xC3);
    const mascara iniciais = c2 | c3;
    const mascara cr_sem_lf = ((cr << 1) | cr_antes) & ~lf;
    // Numa continuação, 80..9F é o bit 5 apagado; fora delas, o que vale é
    // o erro de continuação que cada conferência abaixo também acusa.
    const mascara bit5_apagado = _mm512_testn_epi8_mask(v, bit5);
    // Tudo o que tira o bloco da conta: outro byte alto (num desvio à parte,
    // para que o bloco com caracteres de outras iniciais, que quase sempre
    // sai por ele, não pague o resto), uma continuação fora do par ou um par sem
    // continuação, C2 com 80..9F, CR sem LF depois, e um caractere vindo do
    // bloco anterior que não é um par desses.
    bool por_conta = false;
    if (diretos && (altos & ~(iniciais | cont)) == 0) {
      const mascara fora = (cont ^ ((iniciais << 1) | c2_antes | c3_antes)) |
                           (((c2 << 1) | c2_antes) & bit5_apagado) | cr_sem_lf |
                           (pedidas ^ (c2_antes | c3_antes));
      por_conta = fora == 0;
    }
    mascara saem;
    __m512i bytes;
    if (por_conta) {
      bytes = _mm512_mask_add_epi8(v, (c3 << 1) | c3_antes, v, quarenta);
      saem = ~iniciais;
      pedidas = fins_vindos = iniciais >> 63;
      e0_antes = ed_antes = 0;
      cortados_em_j = iniciais >> 63;
    } else {
      if (paginas.quantas == 0) break;
      // As iniciais, os bytes altos fora das continuações, por faixas:
      // C0..DF (C0 e C1 também, que nenhuma página tem: a tabela só tem
      // páginas a partir de U+0080, e o caractere delas para o laço como um
      // sem equivalente), E0..EF e F0..FF (quatro bytes ou mais: nenhuma
      // página de um byte os tem).
      const mascara desde_c0 = altos & ~cont;
      const mascara desde_e0 = _mm512_cmpge_epu8_mask(v, e0s);
      const mascara desde_f0 = _mm512_cmpge_epu8_mask(v, f0s);
      const mascara de_dois = desde_c0 & ~desde_e0;
      const mascara de_tres = desde_e0 & ~desde_f0;
      const mascara e0 = _mm512_cmpeq_epi8_mask(v, e0s);
      const mascara ed = _mm512_cmpeq_epi8_mask(v, eds);
      // Cada continuação onde uma inicial a pede, e só ali (também as que o
      // bloco anterior pede no começo deste): duas iniciais que se
      // sobrepõem dão uma inicial onde se pede uma continuação. F0..FF
      // nunca; depois de E0, só A0..BF (menos é sobrelongo); depois de ED,
      // só 80..9F (mais é um substituto).
      const mascara erros = (cont ^ (((de_dois | de_tres) << 1) | (de_tres << 2) | pedidas)) |
                            desde_f0 | (((e0 << 1) | e0_antes) & bit5_apagado) |
                            (((ed << 1) | ed_antes) & cont & ~bit5_apagado) | cr_sem_lf;
      if (erros != 0) break;
      // O último byte de cada caractere, e os dois antes dele. O do
      // caractere cortado no fim cai fora dos 64 bits e vai com o bloco
      // seguinte.
      const mascara fins = (de_dois << 1) | (de_tres << 2) | fins_vindos;
      const __m512i antes1 = _mm512_permutex2var_epi8(v, carregar_indices(um_antes), anterior);
      const __m512i antes2 = _mm512_permutex2var_epi8(v, carregar_indices(dois_antes), anterior);
      bytes = v;
      if ((fins & ~nas_paginas(paginas, v, antes1, antes2, fins, bytes)) != 0) break;
      saem = ~altos | fins;
      fins_vindos = (de_dois >> 63) | ((de_tres >> 62) & 1) | ((de_tres >> 63) << 1);
      pedidas = fins_vindos | (de_tres >> 63);
      e0_antes = e0 >> 63;
      ed_antes = ed >> 63;
      // Sem desvio: num texto cheio de caracteres de mais de um byte, o
      // corte cai ao acaso.
      cortados_em_j = (((de_tres >> 62) & 1) << 1) | ((de_dois | de_tres) >> 63);
    }
    c2_antes = c2 >> 63;
    c3_antes = c3 >> 63;
    cr_antes = cr >> 63;
    cortados = cortados_em_j + cr_antes;
    anterior = v;
    // O CR do último byte espera o bloco seguinte.
    saem &= ~(cr & ultimo_byte);
    const mascara lf_isolado = lf & ~(cr << 1);
    // Um LF isolado ou nenhum (todo bloco de um texto com CR LF, e quase
    // todo bloco de linhas longas) num caminho só, sem desvio entre os dois;
    // mais de um, na expansão.
    if ((lf_isolado & (lf_isolado - 1)) == 0) {
      k += guardar_com_um_cr(s + k, bytes, saem, lf_isolado);
    } else {
      k += guardar_com_crs(s + k, bytes, saem, lf_isolado);
    }
    j += 64 - contar(cr);
    i += 64;
    por_conta_seguidos = por_conta ? por_conta_seguidos + 1 : 0;
    if (por_conta_seguidos == 2) {
      // Os blocos seguintes que também saem por conta, no laço só deles,
      // depois de dois seguidos: um bloco assim sozinho, entre outros que
      // não são, voltaria daqui logo.
      por_conta_seguidos = 0;
      vindos_do_bloco vindos{c2_antes, c3_antes, cr_antes};
      const std::size_t antes = i;
      converter_por_conta(p, n, &i, &j, s, capacidade, &k, &vindos);
      if (i != antes) {
        c2_antes = vindos.c2;
        c3_antes = vindos.c3;
        cr_antes = vindos.cr;
        pedidas = fins_vindos = cortados_em_j = c2_antes | c3_antes;
        cortados = cortados_em_j + cr_antes;
        anterior = B::carregar(p + i - 64);
      }
    }
  }
  return {i - cortados, j - cortados_em_j, k};
}

// Das consultas, os dois bytes de cada caractere, um depois do outro: os
// bytes 2 e 3 da palavra de 32 bits m (16 em cada registrador).
constexpr indices bytes_da_consulta = montar([](int k) { return 4 * (k / 2) + 2 + k % 2; });

// Seleção de bits: onde `quais` tem 1, de x; senão de y.
inline __m512i escolher(__m512i quais, __m512i x, __m512i y) {
  return _mm512_ternarylogic_epi32(quais, x, y, 0xCA);
}

// A conversão numa passagem com uma tabela de dois bytes
// (implementacao::funcoes::converter_dois_bytes). Cada janela de 64 bytes vai
// até o último caractere que cabe inteiro nela (e antes de um CR no último
// byte, que pede o seguinte): as iniciais de dois e de três bytes são
// validadas pelas continuações que pedem, e de cada caractere sai o ponto de
// código, montado na posição da inicial. Os pontos são compactados (até 32
// por janela) e consultados na tabela de 16 em 16 numa leitura espalhada; os
// bytes da página voltam às posições das iniciais (o primeiro) e do byte
// seguinte (o segundo, se há), e a compactação final junta o ASCII e esses
// bytes na ordem do texto. Os fins de linha saem como em converter_avx512, e
// um CR sem LF depois vira LF com o seu CR.
implementacao::avanco converter_dois_bytes_avx512(const pagina_codigo::tabela_dois_bytes& t,
                                                  const unsigned char* p, std::size_t n,
                                                  implementacao::avanco desde, unsigned char* s,
                                                  std::size_t capacidade) {
  std::size_t i = desde.lidos;
  std::size_t j = desde.normalizados;
  std::size_t k = desde.gravados;
  const __m512i da_consulta = carregar_indices(bytes_da_consulta);
  const __m512i seguinte = carregar_indices(um_antes);
  const __m512i c0s = _mm512_set1_epi8(static_cast<char>(0xC0));
  const __m512i f0s = _mm512_set1_epi8(static_cast<char>(0xF0));
  const __m512i lfs = _mm512_set1_epi8('\n');
  const __m512i oitos = _mm512_set1_epi8(0x08);
  const __m512i setes = _mm512_set1_epi8(0x07);
  const __m512i d8s = _mm512_set1_epi8(static_cast<char>(0xD8));
  const __m512i uns = _mm512_set1_epi32(1);
  // Os dois bytes seguintes a cada um, lidos da memória: a janela precisa de
  // 66 bytes.
  while (n - i >= 66 && capacidade - k >= 128) {
    const unsigned char* q = p + i;
    const __m512i v = B::carregar(q);
    const __m512i depois1 = B::carregar(q + 1);
    const __m512i depois2 = B::carregar(q + 2);
    const mascara altos = B::altos(v);
    const mascara cont = continuacoes(v);
    const mascara de_dois = B::entre(v, 0xC2, 0xDF);
    const mascara de_tres = B::entre(v, 0xE0, 0xEF);
    const mascara cr = B::iguais(v, '\r');
    const mascara lf = B::iguais(v, '\n');
    // Onde a janela acaba: na inicial de um caractere que passa dela (de
    // três bytes no byte 62 ou 63, de dois no 63), ou no CR do último byte.
    // Sempre depois do byte 61: a janela avança. Pelos dois últimos bytes,
    // lidos à parte e sem desvio: o começo da janela seguinte só depende
    // deles, não das comparações do bloco.
    const unsigned penultimo = q[62];
    const unsigned ultimo = q[63];
    const std::size_t corta_62 = (penultimo & 0xF0) == 0xE0;
    const std::size_t corta_63 = (ultimo - 0xC2 <= 0xEF - 0xC2) | (ultimo == '\r');
    const std::size_t tamanho = 64 - corta_63 - corta_62 * (2 - corta_63);
    const mascara dentro = _bzhi_u64(~mascara{0}, static_cast<unsigned>(tamanho));
    // C0, C1 e F0..FF (quatro bytes ou inválidos), continuações fora do
    // lugar ou que faltam, e a faixa estreita depois de E0 (A0..BF) e de ED
    // (80..9F), como em utf8::decodificar_um: pelo byte alto do ponto de
    // código de três bytes (abaixo de 08 é sobrelongo, de D8 a DF um
    // substituto), duas comparações em vez de quatro.
    const mascara pedidas = (de_dois << 1) | (de_tres << 1) | (de_tres << 2);
    const __m512i alto_tres = escolher(f0s, _mm512_slli_epi16(v, 4), _mm512_srli_epi16(depois1, 2));
    const mascara estreitas =
        _mm512_mask_cmplt_epu8_mask(de_tres, alto_tres, oitos) |
        _mm512_mask_cmple_epu8_mask(de_tres, _mm512_sub_epi8(alto_tres, d8s), setes);
    // Conferidos: a janela até o corte e as continuações que as iniciais
    // dela pedem (um CR no último byte pode estar no lugar de uma).
    const mascara iniciais = (de_dois | de_tres) & dentro;
    const mascara conferidos = dentro | (iniciais << 1) | ((de_tres & dentro) << 2);
    const mascara erros =
        ((altos & ~(cont | de_dois | de_tres)) | (cont ^ pedidas) | estreitas) & conferidos;
    if (erros != 0) break;
    mascara saem = (~altos & dentro) | iniciais;
    __m512i bytes = v;
    if (iniciais != 0) {
      // O ponto de código na posição da inicial: o byte baixo, os dois bits
      // baixos de um byte e os seis de outro (nos de dois bytes, a inicial e
      // a continuação; nos de três, as duas continuações); o alto, os quatro
      // bits da inicial e quatro da primeira continuação, ou os três bits
      // altos de um de dois bytes.
      const __m512i a = _mm512_mask_mov_epi8(depois1, de_dois, v);
      const __m512i b = _mm512_mask_mov_epi8(depois2, de_dois, depois1);
      const __m512i byte_baixo = escolher(c0s, _mm512_slli_epi16(a, 6), b);
      const __m512i alto_dois = _mm512_and_si512(_mm512_srli_epi16(v, 2), setes);
      const __m512i byte_alto = _mm512_mask_mov_epi8(alto_tres, de_dois, alto_dois);
      // O byte baixo na inicial e o alto no byte seguinte: numa compactação
      // só, os pontos ficam em palavras de 16 bits.
      const mascara pares = iniciais | (iniciais << 1);
      const __m512i pontos = _mm512_maskz_compress_epi8(
          pares, _mm512_mask_mov_epi8(byte_baixo, iniciais << 1, permutar(seguinte, byte_alto)));
      // Cada consulta lê a entrada de antes e a do caractere (a parte alta):
      // nenhum caractere aqui é menor que U+0080, e a leitura nunca passa do
      // fim da tabela. (As extrações com máscara evitam o falso aviso do
      // GCC 12.)
      const std::size_t quantos = contar(iniciais);
      const __m512i pontos0 = _mm512_sub_epi32(
          _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(0xF, pontos, 0)),
          uns);
      const __mmask16 lidos0 = static_cast<__mmask16>(quantos >= 16 ? 0xFFFF : (1u << quantos) - 1);
      const __m512i consulta0 =
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lidos0, pontos0, t.bytes_de, 2);
      __m512i consulta1 = _mm512_setzero_si512();
      if (quantos > 16) {
        const __m512i pontos1 = _mm512_sub_epi32(
            _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(0xF, pontos, 1)),
            uns);
        const __mmask16 lidos1 = static_cast<__mmask16>((1u << (quantos - 16)) - 1);
        consulta1 =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lidos1, pontos1, t.bytes_de, 2);
      }
      // Os dois bytes de cada caractere voltam, numa expansão, à inicial e
      // ao byte seguinte. Sem equivalente: o primeiro byte 0 (nenhum
      // caractere daqui sai num byte ASCII, e o de um par nunca é 0).
      bytes = _mm512_mask_expand_epi8(bytes, pares,
                                      _mm512_permutex2var_epi8(consulta0, da_consulta, consulta1));
      if (_mm512_mask_testn_epi8_mask(iniciais, bytes, bytes) != 0) break;
      saem |= _mm512_mask_test_epi8_mask(iniciais << 1, bytes, bytes);
    }
    // Os fins de linha: um CR LF sai como está; um LF isolado ganha o seu
    // CR; um CR sem LF depois vira LF, e ganha também o seu CR.
    const mascara cr_lf = cr & (lf >> 1);
    const mascara cr_sozinho = cr & ~cr_lf & dentro;
    const mascara com_cr = (lf & ~(cr << 1) & dentro) | cr_sozinho;
    if (com_cr == 0) {
      B::guardar(s + k, _mm512_maskz_compress_epi8(saem, bytes));
      k += contar(saem);
    } else {
      bytes = _mm512_mask_mov_epi8(bytes, cr_sozinho, lfs);
      k += (com_cr & (com_cr - 1)) == 0 ? guardar_com_um_cr(s + k, bytes, saem, com_cr)
                                        : guardar_com_crs(s + k, bytes, saem, com_cr);
    }
    j += tamanho - contar(cr_lf & dentro);
    i += tamanho;
  }
  return {i, j, k};
}

}  // namespace

namespace implementacao {

extern const funcoes avx512 = {
    "AVX-512",
    "avx512",
    decodificar<ops_avx512>,
    decodificar_e_procurar<ops_avx512>,
    procurar<ops_avx512>,
    codificar<ops_avx512>,
    3 * ops_avx512::W,
    converter_avx512,
    converter_dois_bytes_avx512,
};

}  // namespace implementacao
