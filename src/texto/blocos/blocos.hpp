// Os laços em blocos da conversão, escritos uma vez para qualquer largura de
// bloco (16, 32 ou 64 bytes): a regra de validade do UTF-8 sobre um bloco
// (classificar), a decodificação no lugar, com e sem a procura, a procura, a
// codificação e a conversão numa passagem, com as duas formas de tabela.
// Cada implementação (portatil.cpp, sse2.cpp, avx2.cpp, avx512.cpp, nesta
// pasta) inclui este arquivo e dá as operações de bloco `B`:
//
//   W                        bytes por bloco
//   vetorial                 se os testes de bloco custam poucas instruções
//   carregar(p), guardar(p, v)
//   iguais(v, c), entre(v, de, ate), altos(v)
//                            máscaras de W bits: o bit k fala do byte k
//
// Tudo aqui fica num namespace anônimo, e só usa funções embutidas do
// compilador, nada de funções inline da biblioteca padrão: cada arquivo tem a
// sua cópia, compilada com as instruções dele, e o ligador nunca troca a de
// um pela de outro (uma função compartilhada compilada com AVX2 acabaria
// chamada num processador sem AVX2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "texto/blocos/implementacao.hpp"
#include "texto/tabela_dois_bytes.hpp"
#include "texto/tabela_um_byte.hpp"

namespace {

using mascara = std::uint64_t;

// Índices de bytes, montados na compilação: nada aqui pode rodar instruções
// vetoriais antes de o processador ser conhecido. As tabelas de 16 entradas
// vêm repetidas a cada 16 bytes, uma vez por faixa de 128 bits.
struct indices {
  alignas(64) unsigned char b[64];
};

template <class F>
constexpr indices montar(F f) {
  indices r{};
  for (int k = 0; k < 64; ++k) r.b[k] = static_cast<unsigned char>(f(k));
  return r;
}

template <class B>
constexpr mascara todos = B::W == 64 ? ~mascara{0} : (mascara{1} << B::W) - 1;

template <class B>
constexpr mascara ultimo = mascara{1} << (B::W - 1);

// A posição do primeiro bit ligado; W se nenhum. Sem desvio: um bit além do
// bloco, ou, com 64 bytes, tzcnt (BMI), que dá 64 para zero.
template <class B>
inline std::size_t primeiro(mascara m) {
  if constexpr (B::W < 64) {
    return static_cast<std::size_t>(__builtin_ctzll(m | (mascara{1} << B::W)));
  } else {
    return m != 0 ? static_cast<std::size_t>(__builtin_ctzll(m)) : B::W;
  }
}

inline std::size_t contar(mascara m) { return static_cast<std::size_t>(__builtin_popcountll(m)); }

inline bool continuacao(unsigned char c) { return (c & 0xC0) == 0x80; }

// O byte do caractere que começa em p (UTF-8 válido, fora do ASCII) na
// tabela; 0 se não há.
inline unsigned char byte_na_tabela(const pagina_codigo::tabela& t, const unsigned char* p) {
  if (p[0] < 0xE0) return t.byte_de[((p[0] & 0x1F) << 6) | (p[1] & 0x3F)];
  if (p[0] < 0xF0) {
    return t.byte_de[((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)];
  }
  return 0;  // fora do plano básico: nenhuma página de um byte tem
}

// De volta ao início do caractere em que i cai, sem passar de `inicio`.
inline std::size_t inicio_do_caractere(const unsigned char* p, std::size_t n, std::size_t inicio,
                                       std::size_t i) {
  while (i > inicio && i < n && continuacao(p[i])) --i;
  return i;
}

// Copia `quantos` bytes (no máximo W) de d[de] para d[para], para <= de, no
// mesmo bloco de memória. Um bloco inteiro só é gravado quando fica todo
// antes de `de`: não alcança bytes ainda não lidos.
template <class B>
inline void mover(unsigned char* d, std::size_t n, std::size_t de, std::size_t para,
                  std::size_t quantos) {
  if (de == para) return;
  if (de - para >= B::W && n - de >= B::W) {
    B::guardar(d + para, B::carregar(d + de));
  } else {
    std::memmove(d + para, d + de, quantos);
  }
}

// Se algum dos caracteres que começam nas iniciais `suspeitos` do bloco que
// começa em i não tem equivalente na tabela (ou não cabe no texto). Os bytes
// de continuação do último podem estar no bloco seguinte, intactos (a
// escrita no lugar não passa do fim do bloco) mas ainda não validados: um
// caractere inválido ali é um erro, que o exame um a um acha, e um erro vale
// mais que qualquer caractere sem equivalente antes dele.
inline bool algum_sem_equivalente(const pagina_codigo::tabela& t, const unsigned char* d,
                                  std::size_t n, std::size_t i, mascara suspeitos) {
  for (; suspeitos != 0; suspeitos &= suspeitos - 1) {
    const std::size_t q = i + static_cast<std::size_t>(__builtin_ctzll(suspeitos));
    const std::size_t tamanho = d[q] < 0xE0 ? 2 : 3;
    if (n - q < tamanho || byte_na_tabela(t, d + q) == 0) return true;
  }
  return false;
}

// Grava o bloco v, lido de d[i, i + W), a partir de d[j], com os fins de
// linha normalizados: o CR de um CR LF some, e um CR isolado vira LF. Os
// trechos entre os CRs vão cada um ao seu lugar; o byte depois do bloco
// decide o CR do último byte.
template <class B, class V>
void guardar_normalizado(unsigned char* d, std::size_t n, std::size_t i, std::size_t& j, const V& v,
                         mascara cr) {
  constexpr std::size_t W = B::W;
  if (cr == 0) {
    if (i != j) B::guardar(d + j, v);
    j += W;
    return;
  }
  const mascara lf_seguinte =
      (B::iguais(v, '\n') >> 1) | (n - i > W && d[i + W] == '\n' ? ultimo<B> : 0);
  std::size_t de = 0;
  for (mascara resto = cr; resto != 0; resto &= resto - 1) {
    const std::size_t q = primeiro<B>(resto);
    mover<B>(d, n, i + de, j, q - de);
    j += q - de;
    if (((lf_seguinte >> q) & 1) == 0) d[j++] = '\n';
    de = q + 1;
  }
  mover<B>(d, n, i + de, j, W - de);
  j += W - de;
}

// A regra de validade do UTF-8 sobre um bloco, escrita uma vez para todos os
// laços: um byte de continuação tem de estar exatamente onde uma inicial o
// pede (C2..DF pede um, E0..EF dois, F0..F4 três, também no começo do bloco
// seguinte); C0, C1 e F5..FF nunca aparecem; e o segundo byte depois de E0,
// ED, F0 e F4 fica na faixa estreita deles (a mesma regra de
// utf8::decodificar_um). O que um bloco deixa pedido ao seguinte vai em
// `pendente`; um laço cujos blocos começam sempre num caractere passa um
// `pendente` vazio a cada bloco, e as continuações que o fim dele pede caem
// fora da máscara.
struct pendente_utf8 {
  mascara pedidas = 0;   // continuações que o bloco anterior pede no começo deste
  mascara faixa_e0 = 0;  // o último byte do bloco anterior era E0 (ED, F0, F4)
  mascara faixa_ed = 0;
  mascara faixa_f0 = 0;
  mascara faixa_f4 = 0;
};

// As iniciais de cada tamanho do bloco e os bytes que a regra recusa.
struct classes_utf8 {
  mascara l2 = 0;
  mascara l3 = 0;
  mascara l4 = 0;
  mascara erro = 0;
};

template <class B, class V>
inline classes_utf8 classificar(const V& v, mascara altos, pendente_utf8& p) {
  constexpr std::size_t W = B::W;
  classes_utf8 c;
  const mascara cont = B::entre(v, 0x80, 0xBF);
  c.l2 = B::entre(v, 0xC2, 0xDF);
  // As iniciais de três e quatro bytes, os bytes que nunca aparecem e as
  // faixas estreitas só num bloco que tem outros bytes altos que não
  // continuações e iniciais de dois bytes, ou que os recebe do anterior.
  if (((altos & ~(cont | c.l2)) | p.faixa_e0 | p.faixa_ed | p.faixa_f0 | p.faixa_f4) != 0) {
    c.l3 = B::entre(v, 0xE0, 0xEF);
    c.l4 = B::entre(v, 0xF0, 0xF4);
    const mascara e0 = B::iguais(v, 0xE0);
    const mascara ed = B::iguais(v, 0xED);
    const mascara f0 = B::iguais(v, 0xF0);
    const mascara f4 = B::iguais(v, 0xF4);
    c.erro = (altos & ~(cont | c.l2 | c.l3 | c.l4)) |
             (((e0 << 1) | p.faixa_e0) & B::entre(v, 0x80, 0x9F)) |
             (((ed << 1) | p.faixa_ed) & B::entre(v, 0xA0, 0xBF)) |
             (((f0 << 1) | p.faixa_f0) & B::entre(v, 0x80, 0x8F)) |
             (((f4 << 1) | p.faixa_f4) & B::entre(v, 0x90, 0xBF));
    p.faixa_e0 = e0 >> (W - 1);
    p.faixa_ed = ed >> (W - 1);
    p.faixa_f0 = f0 >> (W - 1);
    p.faixa_f4 = f4 >> (W - 1);
  }
  const mascara l234 = c.l2 | c.l3 | c.l4;
  const mascara l34 = c.l3 | c.l4;
  const mascara esperadas = (((l234 << 1) | (l34 << 2) | (c.l4 << 3)) & todos<B>) | p.pedidas;
  c.erro |= esperadas ^ cont;
  p.pedidas = (l234 >> (W - 1)) | (l34 >> (W - 2)) | (c.l4 >> (W - 3));
  return c;
}

// A decodificação: cada bloco validado inteiro pela regra, e os fins de linha
// normalizados: CR LF perde o CR; CR isolado vira LF (o byte depois do bloco
// decide o CR do último byte).
//
// O avanço é sempre de um bloco inteiro, para que o processador leia os
// blocos seguintes sem esperar o exame deste. Um caractere que começa no fim
// de um bloco já sai com ele; se o bloco seguinte tem um erro, ou se o texto
// acaba, o começo dele volta ao lugar, para o exame caractere a caractere.
//
// Com a procura, cada bloco válido em que começa um caractere de fora das
// iniciais completas da tabela tem esses caracteres vistos na tabela antes
// de sair; um sem equivalente para o laço antes do bloco, como um erro, e o
// exame um a um chega a ele.
template <class B, bool com_procura>
implementacao::avanco decodificar_blocos(const pagina_codigo::tabela* t, unsigned char* d,
                                         std::size_t n, implementacao::avanco desde) {
  constexpr std::size_t W = B::W;
  std::size_t i = desde.lidos;
  std::size_t j = desde.normalizados;
  pendente_utf8 pendente;
  std::size_t comecados = 0;  // bytes do caractere incompleto no fim do bloco anterior
  while (n - i >= W) {
    const auto v = B::carregar(d + i);
    const mascara altos = B::altos(v);
    const mascara cr = B::iguais(v, '\r');
    if (B::vetorial || (altos | pendente.pedidas) != 0) {
      const classes_utf8 c = classificar<B>(v, altos, pendente);
      if (c.erro != 0) break;
      if constexpr (com_procura) {
        const mascara suspeitos = (c.l2 & ~B::iguais(v, t->iniciais_completas[0]) &
                                   ~B::iguais(v, t->iniciais_completas[1])) |
                                  c.l3 | c.l4;
        if (suspeitos != 0 && algum_sem_equivalente(*t, d, n, i, suspeitos)) break;
      }
      const mascara l34 = c.l3 | c.l4;
      const mascara cauda =
          ((c.l2 | l34) & ultimo<B>) | (l34 & (ultimo<B> >> 1)) | (c.l4 & (ultimo<B> >> 2));
      comecados = cauda != 0 ? W - primeiro<B>(cauda) : 0;
    }
    guardar_normalizado<B>(d, n, i, j, v, cr);
    i += W;
  }
  // O começo do caractere incompleto volta ao lugar de onde saiu (o que foi
  // gravado por cima dele, se algo foi, é o próprio texto já movido).
  std::memmove(d + i - comecados, d + j - comecados, comecados);
  return {i - comecados, j - comecados, 0};
}

template <class B>
implementacao::avanco decodificar(unsigned char* d, std::size_t n, implementacao::avanco desde) {
  return decodificar_blocos<B, false>(nullptr, d, n, desde);
}

template <class B>
implementacao::avanco decodificar_e_procurar(const pagina_codigo::tabela& t, unsigned char* d,
                                             std::size_t n, implementacao::avanco desde) {
  return decodificar_blocos<B, true>(&t, d, n, desde);
}

// A procura pelas iniciais: só um caractere que começa numa inicial fora das
// completas da tabela pode não ter equivalente; cada um desses é visto na
// tabela.
template <class B>
std::size_t procurar(const pagina_codigo::tabela& t, const unsigned char* p, std::size_t n,
                     std::size_t i) {
  const std::size_t inicio = i;
  while (n - i >= B::W) {
    const auto v = B::carregar(p + i);
    mascara suspeitos = B::entre(v, 0xC0, 0xFF) & ~B::iguais(v, t.iniciais_completas[0]) &
                        ~B::iguais(v, t.iniciais_completas[1]);
    for (; suspeitos != 0; suspeitos &= suspeitos - 1) {
      const std::size_t q = i + primeiro<B>(suspeitos);
      if (byte_na_tabela(t, p + q) == 0) return q;
    }
    i += B::W;
  }
  return inicio_do_caractere(p, n, inicio, i);
}

// A codificação de blocos de ASCII com até W/8 exceções, cada uma um LF (que
// sai CR LF) ou um caractere de dois bytes (que sai num byte, da tabela). O
// avanço é fixo e não há desvio que dependa de onde estão as exceções, para
// que o processador leia os blocos seguintes sem esperar este: os trechos
// ASCII são copiados um bloco inteiro de cada vez, e cada um sobrescreve o
// que o anterior pôs além do seu fim (daí a margem de três blocos na saída,
// e de dois na entrada). De um bloco que não é assim, sai o começo ASCII até
// o primeiro LF ou caractere de mais de um byte, e este.
template <class B>
implementacao::avanco codificar(const pagina_codigo::tabela& t, const unsigned char* p,
                                std::size_t n, implementacao::avanco desde, unsigned char* s,
                                std::size_t capacidade) {
  constexpr std::size_t W = B::W;
  constexpr int excecoes_por_bloco = W / 8;
  std::size_t i = desde.lidos;
  std::size_t k = desde.gravados;
  while (n - i >= 2 * W && capacidade - k >= 3 * W) {
    const auto v = B::carregar(p + i);
    const mascara l2 = B::entre(v, 0xC2, 0xDF);
    const mascara lf = B::iguais(v, '\n');
    const mascara outros = B::altos(v) & ~(l2 | (l2 << 1));
    mascara m[excecoes_por_bloco + 1];
    m[0] = l2 | lf;
    for (int x = 0; x < excecoes_por_bloco; ++x) m[x + 1] = m[x] & (m[x] - 1);
    if ((outros | m[excecoes_por_bloco] | (l2 & ultimo<B>)) != 0) {
      // O começo ASCII do bloco, e o caractere seguinte, aqui mesmo.
      const std::size_t ascii = primeiro<B>(B::altos(v) | lf);
      B::guardar(s + k, v);
      i += ascii;
      k += ascii;
      if (p[i] == '\n') {
        s[k++] = '\r';
        s[k++] = '\n';
        i += 1;
      } else {
        s[k++] = byte_na_tabela(t, p + i);
        i += p[i] < 0xE0 ? 2 : p[i] < 0xF0 ? 3 : 4;
      }
      continue;
    }
    std::size_t de = 0;
    for (int x = 0; x < excecoes_por_bloco; ++x) {
      // Sem exceção, q é W e `ha` zera os avanços: contas no lugar de
      // desvios, que o processador erraria a cada bloco.
      const std::size_t q = primeiro<B>(m[x]);
      const std::size_t ha = m[x] != 0;
      const std::size_t e_lf = (lf >> (q & (W - 1))) & ha;
      B::guardar(s + k, B::carregar(p + i + de));
      k += (q - de) * ha;
      // O primeiro byte que sai: CR, se é LF; senão o do caractere.
      const unsigned caractere = t.byte_de[((p[i + q] & 0x1F) << 6) | (p[i + q + 1] & 0x3F)];
      const unsigned so_se_lf = 0u - static_cast<unsigned>(e_lf);
      s[k] = static_cast<unsigned char>(caractere ^ ((caractere ^ '\r') & so_se_lf));
      s[k + 1] = '\n';
      k += (1 + e_lf) * ha;
      de += (q + 2 - e_lf - de) * ha;
    }
    B::guardar(s + k, B::carregar(p + i + de));
    k += W - de;
    i += W;
  }
  return {i, 0, k};
}

// A conversão numa passagem só, do texto como foi lido direto para os bytes
// da página, sobre qualquer tabela: a de um byte (implementacao::funcoes::
// converter) e a de dois (converter_dois_bytes) só diferem em como gravam um
// caractere. `gravar(s, cp)` grava os bytes de cp (U+0080..U+FFFF) em s[0]
// e s[1] e diz quantos contam; 0 se não há equivalente.
struct em_um_byte {
  const pagina_codigo::tabela& t;
  std::size_t gravar(unsigned char* s, unsigned cp) const {
    s[0] = t.byte_de[cp];
    return s[0] != 0;
  }
};

struct em_dois_bytes {
  const pagina_codigo::tabela_dois_bytes& t;
  std::size_t gravar(unsigned char* s, unsigned cp) const {
    const unsigned bytes = t.bytes_de[cp];
    s[0] = static_cast<unsigned char>(bytes);
    s[1] = static_cast<unsigned char>(bytes >> 8);
    return bytes == 0 ? 0 : 1 + (bytes > 0xFF);
  }
};

// Quantos bytes do fim do bloco em p ficam para o seguinte: um caractere que
// não acaba nele, ou um CR no último byte, que só o byte seguinte diz se é
// de um CR LF. Pelos dois últimos bytes, lidos à parte: o começo do bloco
// seguinte não espera as comparações deste. (Um de quatro bytes tira o
// bloco do laço de qualquer jeito.)
template <class B>
inline std::size_t deixados_no_fim(const unsigned char* p) {
  const unsigned ultimo_byte = p[B::W - 1];
  if (ultimo_byte >= 0xC0 || ultimo_byte == '\r') return 1;
  return p[B::W - 2] >= 0xE0 ? 2 : 0;
}

// Cada bloco começa num caractere (e nunca logo depois de um CR) e vai até o
// último caractere que acaba nele; é validado pela regra, e dele saem os
// bytes ASCII como estão, cada LF isolado e cada CR sem LF depois como
// CR LF, cada CR LF como está, e cada caractere de dois ou três bytes pelo
// que a página grava. Entre esses, os trechos ASCII vão um bloco inteiro de
// cada vez, e cada um sobrescreve o que o anterior pôs além do seu fim (daí
// os dois blocos de entrada e os três de saída). Para antes do bloco com um
// erro, um caractere de quatro bytes ou um sem equivalente: o caminho exato
// acha o que há ali.
template <class B, class Pagina>
implementacao::avanco converter_blocos(const Pagina& pagina, const unsigned char* p, std::size_t n,
                                       implementacao::avanco desde, unsigned char* s,
                                       std::size_t capacidade) {
  constexpr std::size_t W = B::W;
  std::size_t i = desde.lidos;
  std::size_t j = desde.normalizados;
  std::size_t k = desde.gravados;
  while (n - i >= 2 * W && capacidade - k >= 3 * W) {
    const auto v = B::carregar(p + i);
    const std::size_t tamanho = W - deixados_no_fim<B>(p + i);
    const mascara dentro = todos<B> >> (W - tamanho);
    const mascara altos = B::altos(v);
    mascara iniciais = 0;
    if (altos != 0) {
      pendente_utf8 nada_pendente;
      const classes_utf8 c = classificar<B>(v, altos, nada_pendente);
      if ((c.erro | c.l4) != 0) break;
      iniciais = (c.l2 | c.l3) & dentro;
    }
    const mascara cr = B::iguais(v, '\r');
    const mascara lf = B::iguais(v, '\n');
    const mascara cr_lf = cr & (lf >> 1);
    const mascara especiais = iniciais | (((lf & ~(cr << 1)) | (cr & ~cr_lf)) & dentro);
    std::size_t saida = k;
    std::size_t de = 0;
    bool falta = false;
    for (mascara resto = especiais; resto != 0; resto &= resto - 1) {
      const std::size_t q = primeiro<B>(resto);
      B::guardar(s + saida, B::carregar(p + i + de));
      saida += q - de;
      const unsigned char* c = p + i + q;
      if (c[0] < 0x80) {
        s[saida++] = '\r';
        s[saida++] = '\n';
        de = q + 1;
        continue;
      }
      const bool de_dois = c[0] < 0xE0;
      const unsigned cp = de_dois ? ((c[0] & 0x1Fu) << 6) | (c[1] & 0x3Fu)
                                  : ((c[0] & 0x0Fu) << 12) | ((c[1] & 0x3Fu) << 6) | (c[2] & 0x3Fu);
      const std::size_t gravados = pagina.gravar(s + saida, cp);
      falta = gravados == 0;
      if (falta) break;
      saida += gravados;
      de = q + (de_dois ? 2 : 3);
    }
    if (falta) break;
    B::guardar(s + saida, B::carregar(p + i + de));
    k = saida + tamanho - de;
    j += tamanho - contar(cr_lf & dentro);
    i += tamanho;
  }
  return {i, j, k};
}

template <class B>
implementacao::avanco converter(const pagina_codigo::tabela& t, const unsigned char* p,
                                std::size_t n, implementacao::avanco desde, unsigned char* s,
                                std::size_t capacidade) {
  return converter_blocos<B>(em_um_byte{t}, p, n, desde, s, capacidade);
}

template <class B>
implementacao::avanco converter_dois_bytes(const pagina_codigo::tabela_dois_bytes& t,
                                           const unsigned char* p, std::size_t n,
                                           implementacao::avanco desde, unsigned char* s,
                                           std::size_t capacidade) {
  return converter_blocos<B>(em_dois_bytes{t}, p, n, desde, s, capacidade);
}

}  // namespace
