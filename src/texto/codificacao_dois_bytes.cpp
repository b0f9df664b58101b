#include "texto/codificacao_dois_bytes.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "tamanhos.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/palavra.hpp"
#include "texto/tabela_um_byte.hpp"
#include "texto/utf8.hpp"

namespace pagina_codigo {

namespace {

// Uma tabela de um byte sem caractere algum: com ela, a procura dos laços em
// blocos atravessa o ASCII e para no primeiro caractere de fora dele.
constexpr tabela so_ascii{};

// Um trecho ASCII adiante só volta ao laço em blocos se tem ao menos este
// tamanho (o maior bloco dos laços): assim o laço sempre avança.
constexpr std::size_t trecho_para_o_laco = 64;

bool oito_ascii(const unsigned char* p) {
  return (palavra::carregar(p) & palavra::repetir(0x80)) == 0;
}

// O texto em chinês, japonês e coreano é quase todo de caracteres de três
// bytes em UTF-8 (U+0800..U+FFFF), que saem em dois. Eles passam de quatro
// em quatro: as quatro consultas à tabela são independentes, e o processador
// as faz juntas em vez de esperar cada caractere para achar o seguinte.

// A palavra de 64 bits cujos bytes, na memória, são b[0..7].
constexpr std::uint64_t na_memoria(const unsigned char (&b)[8]) {
  std::uint64_t w = 0;
  for (int k = 0; k < 8; ++k) {
    const int deslocamento = std::endian::native == std::endian::little ? 8 * k : 8 * (7 - k);
    w |= std::uint64_t{b[k]} << deslocamento;
  }
  return w;
}

// Quatro caracteres de três bytes a partir de p[0]: iniciais em 0, 3, 6 e 9,
// continuações nos demais. A primeira palavra cobre p[0..7]; a segunda,
// p[4..11].
constexpr std::uint64_t filtro_0 = na_memoria({0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0});
constexpr std::uint64_t forma_0 = na_memoria({0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80});
constexpr std::uint64_t filtro_4 = na_memoria({0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0});
constexpr std::uint64_t forma_4 = na_memoria({0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80});

// Se p[0..11] (que existem) são quatro caracteres de três bytes válidos: as
// formas de bytes certas, e o segundo byte na faixa estreita depois de E0
// (A0..BF) e de ED (80..9F). A mesma regra de utf8::decodificar_um.
inline bool quatro_de_tres_validos(const unsigned char* p) {
  if ((palavra::carregar(p) & filtro_0) != forma_0) return false;
  if ((palavra::carregar(p + 4) & filtro_4) != forma_4) return false;
  int invalidos = 0;
  for (int k = 0; k < 12; k += 3) {
    invalidos += (p[k] == 0xE0 && p[k + 1] < 0xA0) + (p[k] == 0xED && p[k + 1] >= 0xA0);
  }
  return invalidos == 0;
}

// Num texto já validado: se os quatro caracteres a partir de p[0] (com ao
// menos 12 bytes) são de três bytes.
inline bool quatro_de_tres(const unsigned char* p) {
  const unsigned a = p[0], b = p[3], c = p[6], d = p[9];
  return ((a & b & c & d) & 0xE0) == 0xE0 && ((a | b | c | d) & 0x10) == 0;
}

// Grava em p os oito bytes de v, do mais baixo ao mais alto.
inline void guardar_oito(unsigned char* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
  }
}

inline unsigned de_tres(const unsigned char* p) {
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

// Os oito bytes dos quatro caracteres de três bytes a partir de p, do
// primeiro ao último, quando cada um sai em dois bytes; 0 se algum sai em um
// ou não tem equivalente.
inline std::uint64_t quatro_em_dois_bytes(const tabela_dois_bytes& t, const unsigned char* p) {
  const std::uint64_t a = t.bytes_de[de_tres(p)];
  const std::uint64_t b = t.bytes_de[de_tres(p + 3)];
  const std::uint64_t c = t.bytes_de[de_tres(p + 6)];
  const std::uint64_t d = t.bytes_de[de_tres(p + 9)];
  if (std::min({a, b, c, d}) <= 0xFF) return 0;
  return a | (b << 16) | (c << 32) | (d << 48);
}

// Se os quatro caracteres de três bytes a partir de p têm equivalente.
inline bool quatro_na_tabela(const tabela_dois_bytes& t, const unsigned char* p) {
  return std::min({t.bytes_de[de_tres(p)], t.bytes_de[de_tres(p + 3)], t.bytes_de[de_tres(p + 6)],
                   t.bytes_de[de_tres(p + 9)]}) != 0;
}

// A decodificação no lugar dos caracteres de três bytes válidos e com
// equivalente, de quatro em quatro quando dá, e dos bytes ASCII entre eles
// (menos CR), de d[*i] para d[*j]. Para antes de um caractere de outro tipo,
// sem equivalente ou inválido, de um CR e perto do fim do texto (ali, o exame
// um a um), e depois de um trecho ASCII longo (ali, os laços em blocos).
void decodificar_tres(const tabela_dois_bytes& t, unsigned char* d, std::size_t n, std::size_t* pi,
                      std::size_t* pj) {
  constexpr int palavras_ascii_no_maximo = 8;
  int palavras_ascii = 0;
  std::size_t i = *pi;
  std::size_t j = *pj;
  while (n - i >= 12) {
    unsigned char* p = d + i;
    if (quatro_de_tres_validos(p) && quatro_na_tabela(t, p)) {
      if (i != j) {
        unsigned char doze[12];
        std::memcpy(doze, p, sizeof doze);
        std::memcpy(d + j, doze, sizeof doze);
      }
      i += 12;
      j += 12;
      continue;
    }
    if (p[0] < 0x80) {
      if (p[0] == '\r') break;
      // Oito bytes ASCII sem CR de uma vez; um trecho ASCII longo volta aos
      // laços em blocos, que o atravessam melhor.
      const std::uint64_t w = palavra::carregar(p);
      if (palavra::nao_ascii_ou_igual(w, '\r') == 0) {
        if (++palavras_ascii > palavras_ascii_no_maximo) break;
        std::memcpy(d + j, &w, sizeof w);
        i += 8;
        j += 8;
        continue;
      }
      d[j++] = p[0];
      ++i;
      continue;
    }
    // Um caractere de três bytes sozinho, pela mesma regra.
    if ((p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 ||
        (p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0) ||
        t.bytes_de[de_tres(p)] == 0) {
      break;
    }
    d[j] = p[0];
    d[j + 1] = p[1];
    d[j + 2] = p[2];
    i += 3;
    j += 3;
  }
  *pi = i;
  *pj = j;
}

}  // namespace

std::unique_ptr<tabela_dois_bytes> construir_tabela_dois_bytes(
    const bool (&inicial)[256], const decodificar_sequencia& decodificar,
    const codificar_caractere& codificar) {
  auto t = std::make_unique<tabela_dois_bytes>();
  // O caractere da sequência, se o codificador o devolve exatamente a ela.
  const auto ida_e_volta = [&](const unsigned char* sequencia,
                               std::size_t n) -> std::optional<char16_t> {
    const std::optional<char16_t> c = decodificar(sequencia, n);
    if (!c) return std::nullopt;
    unsigned char volta[4];
    if (codificar(*c, volta) != n || std::memcmp(volta, sequencia, n) != 0) return std::nullopt;
    return c;
  };
  for (unsigned b = 0; b < 0x100; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (inicial[b]) {
      if (b < 0x80) return nullptr;
      for (unsigned segundo = 1; segundo < 0x100; ++segundo) {
        const unsigned char par[2] = {byte, static_cast<unsigned char>(segundo)};
        const std::optional<char16_t> c = ida_e_volta(par, 2);
        if (c && *c >= 0x80) t->bytes_de[*c] = static_cast<std::uint16_t>(b | (segundo << 8));
      }
      continue;
    }
    const std::optional<char16_t> c = ida_e_volta(&byte, 1);
    if (b < 0x80) {
      if (c != static_cast<char16_t>(b)) return nullptr;
    } else if (c && *c >= 0x80) {
      t->bytes_de[*c] = static_cast<std::uint16_t>(b);
    }
  }
  return t;
}

std::optional<sem_equivalente> procurar_com_tabela_dois_bytes(const implementacao::funcoes& laco,
                                                              const tabela_dois_bytes& t,
                                                              std::string_view texto) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t antes = i;
    i = laco.procurar(so_ascii, p, n, i);
    // Dali, caractere a caractere, até um trecho ASCII que o laço atravessa;
    // se o laço não avançou (um caractere de quatro bytes no bloco), só
    // depois de um trecho inteiro.
    const std::size_t volta = i == antes ? i + trecho_para_o_laco : i;
    while (i < n) {
      const unsigned c = p[i];
      if (c < 0x80) {
        if (i >= volta && n - i >= trecho_para_o_laco && oito_ascii(p + i)) break;
        ++i;
        continue;
      }
      if (n - i >= 12 && quatro_de_tres(p + i) && quatro_na_tabela(t, p + i)) {
        i += 12;
        continue;
      }
      const auto* q = p + i;
      const char32_t cp = utf8::ler_ponto_codigo(q);
      if (cp > 0xFFFF || t.bytes_de[cp] == 0) return sem_equivalente{i, cp};
      i = static_cast<std::size_t>(q - p);
    }
  }
  return std::nullopt;
}

texto_conferido decodificar_e_procurar_com_tabela_dois_bytes(const implementacao::funcoes& laco,
                                                             const tabela_dois_bytes& t,
                                                             char* dados, std::size_t n) {
  std::optional<sem_equivalente> faltante;
  // Até o primeiro caractere sem equivalente, os trechos ASCII passam pelos
  // laços em blocos (que param antes de qualquer outro caractere, ausente da
  // tabela so_ascii), e os caracteres de três bytes de quatro em quatro,
  // validados e conferidos juntos; o resto, um a um. Depois dele, só a
  // validação, em blocos.
  const auto r = utf8::conduzir(
      reinterpret_cast<unsigned char*>(dados), n,
      [&](unsigned char* d, std::size_t tamanho, std::size_t* i, std::size_t* j) {
        const auto seguir = [&](const implementacao::avanco a) {
          *i = a.lidos;
          *j = a.normalizados;
        };
        if (faltante) return seguir(laco.decodificar(d, tamanho, {*i, *j, 0}));
        while (true) {
          seguir(laco.decodificar_e_procurar(so_ascii, d, tamanho, {*i, *j, 0}));
          const std::size_t antes = *i;
          decodificar_tres(t, d, tamanho, i, j);
          if (*i == antes) return;
        }
      },
      [&](char32_t cp, std::size_t j) {
        if (!faltante && (cp > 0xFFFF || t.bytes_de[cp] == 0)) faltante = sem_equivalente{j, cp};
      });
  if (r.erro) faltante.reset();
  return {r, faltante};
}

std::size_t codificar_com_tabela_dois_bytes(const tabela_dois_bytes& t, std::string_view texto,
                                            unsigned char* area) {
  // Cada volta do laço grava no máximo oito bytes, e nunca mais que dois por
  // byte do texto: a saída, com a margem, nunca acaba antes dele.
  static_assert(area_conversao::margem >= 8, "a área de saída cabe uma volta do laço");
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      // Oito bytes ASCII sem LF de uma vez; senão um.
      if (n - i >= 8) {
        const std::uint64_t w = palavra::carregar(p + i);
        if (palavra::nao_ascii_ou_igual(w, '\n') == 0) {
          std::memcpy(area + k, &w, sizeof w);
          i += 8;
          k += 8;
          continue;
        }
      }
      if (c == '\n') area[k++] = '\r';
      area[k++] = static_cast<unsigned char>(c);
      ++i;
      continue;
    }
    // Quatro caracteres de três bytes que saem em dois cada (quase sempre,
    // em chinês, japonês e coreano): oito bytes de uma vez, num laço
    // próprio enquanto vierem assim.
    const std::size_t antes = i;
    while (n - i >= 12 && quatro_de_tres(p + i)) {
      const std::uint64_t oito = quatro_em_dois_bytes(t, p + i);
      if (oito == 0) break;
      guardar_oito(area + k, oito);
      i += 12;
      k += 8;
    }
    if (i != antes) continue;
    unsigned cp;
    if (c < 0xE0) {
      cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
      i += 2;
    } else if (c < 0xF0) {
      cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3F);
      i += 3;
    } else {
      cp = 0;  // fora do plano básico: nunca tem equivalente
    }
    // Os dois bytes sempre gravados, sem desvio; o segundo só conta se há.
    const unsigned bytes = t.bytes_de[cp];
    if (bytes == 0) {
      throw std::logic_error(
          "caractere sem equivalente na página de dois bytes depois de "
          "conferido o texto");
    }
    area[k] = static_cast<unsigned char>(bytes);
    area[k + 1] = static_cast<unsigned char>(bytes >> 8);
    k += 1 + (bytes > 0xFF);
  }
  return k;
}

conversao converter_pedaco_com_tabela_dois_bytes(const implementacao::funcoes& laco_todo,
                                                 const tabela_dois_bytes& t, char* dados,
                                                 std::size_t n, const area_conversao& area) {
  // Os bytes do pedaço inteiro, que só contam depois de ele todo conferido.
  // Cada byte do texto dá no máximo dois (um LF, CR LF; um caractere de dois
  // bytes, dois), e cada volta grava no máximo oito adiante.
  unsigned char* const saida = area.saida();
  const std::size_t capacidade = area.capacidade();
  const auto em_duas_passagens = [&] {
    conversao c{decodificar_e_procurar_com_tabela_dois_bytes(laco_todo, t, dados, n)};
    if (!c.decodificacao.erro && !c.faltante) {
      c.escritos = codificar_com_tabela_dois_bytes(t, {dados, c.decodificacao.tamanho}, saida);
    }
    return c;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(dados);
  // O laço em blocos converte o caso comum, e daqui sai um caractere (ou um
  // fim de linha, ou oito bytes ASCII) antes de voltar a ele.
  const auto laco = laco_todo.converter_dois_bytes;
  std::size_t i = 0;
  std::size_t j = 0;  // o tamanho do texto normalizado até i
  std::size_t k = 0;
  while (i < n) {
    const implementacao::avanco a = laco(t, p, n, {i, j, k}, saida, capacidade);
    i = a.lidos;
    j = a.normalizados;
    k = a.gravados;
    if (i >= n) break;
    const unsigned c = p[i];
    if (c < 0x80) {
      // Oito bytes ASCII sem fim de linha de uma vez; senão um.
      if (n - i >= 8) {
        const std::uint64_t w = palavra::carregar(p + i);
        if ((palavra::nao_ascii_ou_igual(w, '\n') | palavra::nao_ascii_ou_igual(w, '\r')) == 0) {
          std::memcpy(saida + k, &w, sizeof w);
          i += 8;
          j += 8;
          k += 8;
          continue;
        }
      }
      if (c == '\r' || c == '\n') {
        // CR LF, CR sozinho e LF: um fim de linha, que sai CR LF.
        saida[k++] = '\r';
        saida[k++] = '\n';
        i += c == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
      } else {
        saida[k++] = static_cast<unsigned char>(c);
        ++i;
      }
      ++j;
      continue;
    }
    // Um caractere de dois ou de três bytes, pela regra única. Qualquer
    // outra coisa (um erro, um caractere de quatro bytes, um sem
    // equivalente) fica para o caminho exato, que refaz o pedaço inteiro e
    // acha o que há ali.
    const utf8::passo um = utf8::decodificar_um(p, n, i);
    if (um.tamanho == 0 || um.ponto_codigo > 0xFFFF) return em_duas_passagens();
    const std::size_t tamanho = um.tamanho;
    const unsigned bytes = t.bytes_de[um.ponto_codigo];
    if (bytes == 0) return em_duas_passagens();
    // Os dois bytes sempre gravados, sem desvio; o segundo só conta se há.
    saida[k] = static_cast<unsigned char>(bytes);
    saida[k + 1] = static_cast<unsigned char>(bytes >> 8);
    k += 1 + (bytes > 0xFF);
    i += tamanho;
    j += tamanho;
  }
  conversao r{{{j, std::nullopt}, std::nullopt}};
  r.escritos = k;
  return r;
}

std::size_t copiar_com_crlf(std::string_view texto, unsigned char* saida) {
  const char* p = texto.data();
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < n) {
    const auto* lf = static_cast<const char*>(std::memchr(p + i, '\n', n - i));
    const std::size_t fim = lf != nullptr ? static_cast<std::size_t>(lf - p) : n;
    std::memcpy(saida + k, p + i, fim - i);
    k += fim - i;
    i = fim;
    if (lf != nullptr) {
      saida[k++] = '\r';
      saida[k++] = '\n';
      ++i;
    }
  }
  return k;
}

}  // namespace pagina_codigo
