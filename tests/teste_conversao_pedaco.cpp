// A conversão de um pedaço numa passagem só (converter_pedaco) contra o
// caminho em duas passagens da implementação portátil: os mesmos bytes, o
// mesmo erro de UTF-8 na mesma posição, o mesmo primeiro caractere sem
// equivalente, e nada escrito num pedaço que falha. Os casos ficam onde o
// laço direto passa para o caminho exato e volta.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "implementacoes.hpp"
#include "tamanhos.hpp"
#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificacao_um_byte.hpp"
#include "texto/codificador.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/tabela_um_byte.hpp"
#include "texto/windows_1252.hpp"

namespace {

// A tabela da windows-1252, como a do programa fora do Windows, para chamar
// o laço direto.
const pagina_codigo::tabela& tabela_1252() {
  static const auto t = [] {
    auto r = std::make_unique<pagina_codigo::tabela>();
    for (auto& b : r->byte_de) b = 0;
    for (unsigned b = 1; b < 0x100; ++b) {
      r->byte_de[windows_1252::caractere[b]] = static_cast<unsigned char>(b);
    }
    pagina_codigo::preparar_atalhos(*r);
    return r;
  }();
  return *t;
}

struct convertido {
  std::string dados;  // o pedaço depois da chamada
  pagina_codigo::texto_conferido c;
  std::string saida;
  std::size_t lidos = 0;  // o que a conversão diz ter lido do pedaço
};

// Pelo caminho de sempre, com a portátil: decodificar e conferir, e só sem
// falha codificar.
convertido em_duas_passagens(const std::string& texto) {
  const pagina_codigo::codificador codificador = pagina_codigo::codificador_ansi(portatil());
  convertido r{texto, {}, {}};
  r.c = codificador.decodificar_e_procurar(r.dados.data(), r.dados.size());
  if (!r.c.decodificacao.erro && !r.c.faltante) {
    r.saida = codificar(codificador, {r.dados.data(), r.c.decodificacao.tamanho});
  }
  return r;
}

convertido numa_passagem(const pagina_codigo::codificador& codificador, const std::string& texto) {
  convertido r{texto, {}, {}};
  const pagina_codigo::conversao c = converter(codificador, r.dados, r.saida);
  r.c = c;
  r.lidos = c.lidos;
  return r;
}

// A mesma falha (erro de UTF-8 ou caractere sem equivalente) no mesmo lugar,
// ou nenhuma; numa falha, a linha e a coluna saem do pedaço decodificado:
// ele tem de ser o mesmo até onde vale.
void esperar_mesma_falha(const pagina_codigo::texto_conferido& r, const std::string& dados_r,
                         const pagina_codigo::texto_conferido& e, const std::string& dados_e) {
  ASSERT_EQ(r.decodificacao.erro.has_value(), e.decodificacao.erro.has_value());
  if (e.decodificacao.erro) {
    EXPECT_EQ(r.decodificacao.erro->deslocamento, e.decodificacao.erro->deslocamento);
    EXPECT_EQ(r.decodificacao.erro->tipo, e.decodificacao.erro->tipo);
    EXPECT_EQ(r.decodificacao.erro->comprimento, e.decodificacao.erro->comprimento);
  }
  ASSERT_EQ(r.faltante.has_value(), e.faltante.has_value());
  if (e.faltante) {
    EXPECT_EQ(r.faltante->deslocamento, e.faltante->deslocamento);
    EXPECT_EQ(r.faltante->ponto_codigo, e.faltante->ponto_codigo);
  }
  if (e.decodificacao.erro || e.faltante) {
    EXPECT_EQ(dados_r.substr(0, e.decodificacao.tamanho),
              dados_e.substr(0, e.decodificacao.tamanho));
  }
}

void conferir(const pagina_codigo::codificador& codificador, const std::string& texto) {
  // O texto (até 128 KiB) só é escrito numa falha: escrito a cada chamada,
  // custaria mais que as duas conversões.
  struct ao_falhar {
    const std::string& texto;
    const testing::TestResult& resultado =
        *testing::UnitTest::GetInstance()->current_test_info()->result();
    const int antes = resultado.total_part_count();
    ~ao_falhar() {
      if (resultado.total_part_count() != antes) {
        ADD_FAILURE() << "no texto " << testing::PrintToString(texto);
      }
    }
  } mostrar{texto};
  const convertido e = em_duas_passagens(texto);
  const convertido r = numa_passagem(codificador, texto);
  EXPECT_EQ(r.saida, e.saida);
  EXPECT_EQ(r.c.decodificacao.tamanho, e.c.decodificacao.tamanho);
  // Lido: o pedaço inteiro, ou até o erro de UTF-8.
  EXPECT_EQ(r.lidos, e.c.decodificacao.erro ? e.c.decodificacao.erro->deslocamento : texto.size());
  esperar_mesma_falha(r.c, r.dados, e.c, e.dados);
}

// O maior pedaço que cabe convertido na área da execução, com qualquer
// tamanho das áreas.
constexpr std::size_t maior_pedaco = (tamanhos::area_conversao - area_conversao::margem) / 2;

// Um trecho que fica exatamente no ponto `onde` de um texto que é, antes e
// depois dele, só de blocos que o laço direto converte.
struct caso {
  const char* nome;
  std::string trecho;
};

const caso casos[] = {
    {"cr_lf", "\r\n"},
    {"cr_isolado", "\rx"},
    {"cr_no_fim_do_texto", "\r"},
    {"lf_isolado", "\n"},
    {"lf_depois_de_cr_lf", "\r\n\n"},
    {"cr_cr_lf", "\r\r\n"},
    {"c3", "\xC3\xA9"},
    {"c2_com_a0", "\xC2\xA0"},
    {"c2_com_80_sem_equivalente", "\xC2\x80"},
    {"c2_com_81_com_equivalente", "\xC2\x81"},
    {"c2_com_bf", "\xC2\xBF"},
    {"tres_bytes", "\xE2\x80\x94"},
    {"quatro_bytes", "\xF0\x9F\x98\x80"},
    {"sem_equivalente_de_dois", "\xC4\x80"},
    {"continuacao_solta", "\x80"},
    {"inicial_sem_continuacao", "\xC3x"},
    {"inicial_no_fim_do_texto", "\xC3"},
    {"sobrelonga", "\xC0\xAF"},
    {"c1", "\xC1\xBF"},
    {"substituto", "\xED\xA0\x80"},
    {"ff", "\xFF"},
    {"tres_bytes_cortado", "\xE2\x80x"},
    {"sem_equivalente_e_depois_erro", "\xC4\x80 e depois \xFF"},
    {"sem_equivalente_e_depois_cr", "\xC4\x80\r\n"},
    {"nulo", std::string(1, '\0')},
    {"euro", "€"},
    {"aspas", "“"},
    {"s_com_caron", "Š"},
    {"oe", "Œ"},
    {"f_com_gancho", "ƒ"},
    {"seta_sem_equivalente", "\xE2\x86\x92"},
    {"sol_sem_equivalente", "\xE2\x98\x80"},
    {"sobrelonga_de_tres", "\xE0\x82\xAC"},
    {"sobrelonga_de_tres_no_limite", "\xE0\x9F\xBF"},
    {"substituto_baixo", "\xED\xBF\xBF"},
    {"ed_com_9f", "\xED\x9F\xBF"},
    {"tres_bytes_sem_continuacao", "\xE2x"},
    {"tres_bytes_e_continuacao_solta", "€\x80"},
    {"tres_bytes_e_cr_isolado", "€\r€"},
    {"tres_bytes_e_cr_lf", "—\r\n"},
};

// Texto comum antes e depois do trecho, de blocos que o laço converte: com
// `tres_bytes`, também caracteres de três bytes e de outras iniciais, que
// ele converte pelas páginas da tabela.
std::string comum(std::size_t n, unsigned semente, bool tres_bytes = false) {
  const char* pedacos[] = {"a", "ção ", "é", "\r\n", "\n", "x", "\xC2\xAA", "õe",
                           "€", "— ",   "“", "”",    "Š",  "ƒ", "…"};
  std::mt19937 sorteio(semente);
  const std::size_t quantos = tres_bytes ? std::size(pedacos) : 8;
  std::string r;
  while (r.size() < n) r += pedacos[sorteio() % quantos];
  while (r.size() > n) r.pop_back();
  // O corte não deixa caractere pela metade nem CR no fim.
  while (!r.empty() && (static_cast<unsigned char>(r.back()) >= 0xC0 || r.back() == '\r')) {
    r.pop_back();
  }
  while (r.size() < n) r += 'a';
  return r;
}

void PrintTo(const caso& c, std::ostream* os) { *os << c.nome; }

using conversao_pedaco = com_implementacao<caso>;

// O trecho em cada posição em volta do fim do primeiro e do segundo bloco,
// com texto comum antes e depois (ou o texto acabando nele).
TEST_P(conversao_pedaco, trecho_em_volta_do_fim_de_bloco) {
  for (const std::size_t fim_bloco : {std::size_t{64}, std::size_t{128}}) {
    for (std::size_t onde = fim_bloco - 4; onde <= fim_bloco + 2; ++onde) {
      for (const bool depois : {true, false}) {
        std::string texto = std::string(onde, 'a') + caso().trecho;
        if (depois && texto.size() < maior_pedaco) {
          texto += comum(maior_pedaco - texto.size(), static_cast<unsigned>(onde));
        }
        conferir(codificador(), texto);
        // O mesmo, com texto comum (não só ASCII) antes.
        conferir(codificador(), comum(onde, static_cast<unsigned>(onde) + 1) + texto.substr(onde));
      }
    }
  }
}

// O mesmo, no meio de texto denso em caracteres de três bytes e de outras
// iniciais: os blocos dos dois lados vão pelas páginas da tabela, e o trecho
// cai em cada posição em volta do fim de um bloco.
TEST_P(conversao_pedaco, trecho_entre_caracteres_de_tres_bytes) {
  for (const std::size_t fim_bloco : {std::size_t{64}, std::size_t{128}}) {
    for (std::size_t onde = fim_bloco - 4; onde <= fim_bloco + 2; ++onde) {
      const std::string antes = comum(onde, static_cast<unsigned>(onde) + 3, true);
      std::string texto = antes + caso().trecho;
      conferir(codificador(), texto);
      if (texto.size() < maior_pedaco) {
        texto += comum(maior_pedaco - texto.size(), static_cast<unsigned>(onde) + 4, true);
      }
      conferir(codificador(), texto);
    }
  }
}

// O trecho depois de um texto denso em caracteres de três bytes e depois de
// um com um CR isolado a cada poucos bytes (fins de linha só com CR), que o
// laço não converte e que leva o resto do pedaço ao caminho exato no lugar,
// em cada distância.
TEST_P(conversao_pedaco, trecho_depois_de_texto_denso) {
  for (const char* repetido : {"€", "a\r"}) {
    std::string denso;
    // Mais que um trecho exato e um bloco.
    while (denso.size() < tamanhos::trecho_conversao + 64) denso += repetido;
    for (std::size_t onde = 0; onde <= 70; ++onde) {
      std::string texto =
          comum(64, static_cast<unsigned>(onde)) + denso + std::string(onde, 'a') + caso().trecho;
      if (texto.size() < maior_pedaco) {
        texto += comum(maior_pedaco - texto.size(), static_cast<unsigned>(onde) + 2);
      }
      conferir(codificador(), texto);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(laco, conversao_pedaco,
                         testing::Combine(cada_implementacao(), testing::ValuesIn(casos)),
                         nome_implementacao());

using conversao_pedaco_com = com_implementacao<>;
INSTANTIATE_TEST_SUITE_P(laco, conversao_pedaco_com, cada_implementacao(), nome_implementacao());

// Textos sorteados de pedaços comuns e raros, de todos os tamanhos até o
// maior pedaço que a conversão direta aceita e além dele.
TEST_P(conversao_pedaco_com, textos_sorteados) {
  const char* pedacos[] = {
      "a",        "ção",          "é", "\r\n", "\n",   "\r",   "Ã",    "\xC2\xA0",
      "\xC2\x80", "\xE2\x80\x94", "€", "Ā",    "\x80", "\xC3", "\xFF", "\xF0\x9F\x98\x80",
      "texto "};
  const unsigned pesos[] = {40, 10, 10, 8, 8, 1, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 20};
  std::discrete_distribution<unsigned> qual(std::begin(pesos), std::end(pesos));
  std::mt19937 sorteio(1252);
  for (int volta = 0; volta < 3000; ++volta) {
    const std::size_t tamanho = sorteio() % (maior_pedaco + 40);
    // Metade dos textos sem nenhum pedaço raro além do CR isolado.
    const bool so_comuns = volta % 2 == 0;
    std::string texto;
    while (texto.size() < tamanho) {
      unsigned k = qual(sorteio);
      if (so_comuns && k >= 8 && k != 16) k = 0;
      texto += pedacos[k];
    }
    conferir(codificador(), texto);
  }
}

// Um pedaço maior que a área da execução, numa área do tamanho dele: o
// mesmo resultado.
TEST_P(conversao_pedaco_com, pedaco_maior_que_a_area) {
  conferir(codificador(), comum(tamanhos::area_conversao + 100, 7));
  conferir(codificador(), comum(tamanhos::area_conversao + 100, 8) + "\xC4\x80");
  conferir(codificador(), comum(tamanhos::area_conversao + 100, 9) + "\xFF");
}

// Tabelas de outras formas que a da windows-1252: o laço direto guarda as
// duas páginas com mais caracteres, de três ou de dois bytes, e até dois
// caracteres avulsos de páginas de três bytes; os demais vão pela tabela, um
// a um. Cada tabela dá os bytes de 0x80 em diante, na ordem, aos caracteres
// das faixas, e o texto sorteado mistura esses caracteres com ASCII, fins de
// linha e, às vezes, um sem equivalente ou um byte inválido.
struct forma_de_tabela {
  const char* nome;
  std::vector<std::pair<char32_t, char32_t>> faixas;  // de, até (inclusive)
  std::vector<std::string> sem_equivalente;
};

const forma_de_tabela formas[] = {
    // Duas páginas de dois bytes (D0 e D1), nenhuma de três.
    {"duas_paginas_de_dois_bytes",
     {{0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451}},
     {"\xD0\x80", "\xD1\xBF", "é"}},
    // Duas páginas de três bytes com a mesma inicial e o segundo byte
    // diferente (E0 B8 e E0 B9), e uma terceira, menor, que fica de fora.
    {"duas_paginas_de_tres_bytes",
     {{0x0E01, 0x0E3A}, {0x0E3F, 0x0E5B}, {0x2018, 0x201D}},
     {"\xE0\xB8\x80", "\xE0\xB9\xBF", "—"}},
    // Uma página de cada, e avulsos de iniciais diferentes (E2 e E3).
    {"paginas_de_cada_e_avulsos_de_iniciais_diferentes",
     {{0x0100, 0x013F}, {0x0150, 0x015F}, {0x2013, 0x2014}, {0x20AC, 0x20AC}, {0x3042, 0x3042}},
     {"\xC5\x80", "\xE3\x81\x84", "\xE2\x82\xAD"}},
    // Só avulsos: nenhuma página.
    {"so_avulsos", {{0x20AC, 0x20AC}, {0x2122, 0x2122}}, {"é", "\xE2\x84\xA3"}},
};

void PrintTo(const forma_de_tabela& f, std::ostream* os) { *os << f.nome; }

std::string em_utf8(char32_t cp) {
  std::string r;
  if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
  } else {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  r += static_cast<char>(0x80 | (cp & 0x3F));
  return r;
}

struct pedaco_de_tabela {
  pagina_codigo::conversao c;
  std::string dados;
  std::string saida;
};

pedaco_de_tabela converter_com(const implementacao::funcoes& f, const pagina_codigo::tabela& t,
                               const std::string& texto) {
  pedaco_de_tabela r{{}, texto, {}};
  const area_conversao area(area_conversao::capacidade_para(texto.size()));
  r.c = pagina_codigo::converter_pedaco_com_tabela(f, t, r.dados.data(), r.dados.size(), area);
  r.saida.assign(reinterpret_cast<const char*>(area.saida()), r.c.escritos);
  return r;
}

using outras_tabelas = com_implementacao<forma_de_tabela>;

// Cada implementação converte como a portátil: os mesmos bytes, o mesmo
// resultado e, numa falha, o mesmo pedaço decodificado.
TEST_P(outras_tabelas, convertem_como_a_portatil) {
  auto t = std::make_unique<pagina_codigo::tabela>();
  for (auto& b : t->byte_de) b = 0;
  std::vector<std::string> com_equivalente;
  unsigned byte = 0x80;
  for (const auto& [de, ate] : caso().faixas) {
    for (char32_t cp = de; cp <= ate; ++cp) {
      ASSERT_LE(byte, 0xFFu);
      t->byte_de[cp] = static_cast<unsigned char>(byte++);
      com_equivalente.push_back(em_utf8(cp));
    }
  }
  pagina_codigo::preparar_atalhos(*t);
  std::mt19937 sorteio(874);
  for (int volta = 0; volta < 400; ++volta) {
    const std::size_t tamanho = sorteio() % (maior_pedaco + 40);
    // Um quarto dos textos com algum caractere sem equivalente ou byte
    // inválido, perto de um lugar sorteado.
    const bool com_falha = volta % 4 == 3;
    const std::size_t falha_em = com_falha ? sorteio() % (tamanho + 1) : tamanho + 1;
    std::string texto;
    while (texto.size() < tamanho) {
      const unsigned k = sorteio() % 16;
      if (texto.size() >= falha_em) {
        texto += sorteio() % 2 ? caso().sem_equivalente[sorteio() % caso().sem_equivalente.size()]
                               : std::string("\xFF");
        texto += "depois";
        break;
      }
      if (k < 9) {
        texto += com_equivalente[sorteio() % com_equivalente.size()];
      } else if (k < 13) {
        texto += static_cast<char>('a' + sorteio() % 26);
      } else {
        texto += k == 13 ? "\n" : k == 14 ? "\r\n" : " ";
      }
    }
    const pedaco_de_tabela e = converter_com(portatil(), *t, texto);
    const pedaco_de_tabela r = converter_com(laco(), *t, texto);
    ASSERT_EQ(r.saida, e.saida) << "na volta " << volta;
    ASSERT_EQ(r.c.lidos, e.c.lidos) << "na volta " << volta;
    ASSERT_EQ(r.c.decodificacao.tamanho, e.c.decodificacao.tamanho) << "na volta " << volta;
    esperar_mesma_falha(r.c, r.dados, e.c, e.dados);
    ASSERT_FALSE(testing::Test::HasFailure()) << "na volta " << volta;
  }
}

INSTANTIATE_TEST_SUITE_P(laco, outras_tabelas,
                         testing::Combine(cada_implementacao(), testing::ValuesIn(formas)),
                         nome_implementacao());

// O laço direto, onde há: converte exatamente os blocos que deve (sem o
// último byte quando ele começa um caractere ou um CR LF, sem os bytes de um
// caractere cortado no fim), e para antes dos outros sem avançar. Cada
// implementação tem os seus blocos: 64 bytes na AVX-512, que só converte
// ASCII e C2/C3, e 32 na AVX2, que converte qualquer caractere da tabela.
struct bloco {
  const char* nome;
  std::string bytes;  // um bloco (mais os bytes que completam o que o fim começa)
  std::size_t avanca;
};

std::string bloco_com(std::size_t largura, std::size_t onde, const std::string& trecho) {
  std::string b(largura, 'a');
  b.replace(onde, trecho.size(), trecho);
  return b.substr(0, std::max(largura, onde + trecho.size()));
}

std::string bloco_64(std::size_t onde, const std::string& trecho) {
  return bloco_com(64, onde, trecho);
}

std::string bloco_32(std::size_t onde, const std::string& trecho) {
  return bloco_com(32, onde, trecho);
}

const bloco blocos_64[] = {
    {"so_ascii", std::string(64, 'a'), 64},
    {"lf_no_primeiro_byte", bloco_64(0, "\n"), 64},
    {"lf_no_ultimo_byte", bloco_64(63, "\n"), 64},
    {"cr_lf_no_meio", bloco_64(10, "\r\n"), 64},
    {"cr_lf_no_fim", bloco_64(62, "\r\n"), 64},
    {"cr_no_ultimo_byte", bloco_64(63, "\r\n"), 63},
    {"cr_isolado", bloco_64(10, "\rx"), 0},
    {"c3_no_fim", bloco_64(62, "\xC3\xA9"), 64},
    {"c3_no_ultimo_byte", bloco_64(63, "\xC3\xA9"), 63},
    {"c2_a0", bloco_64(5, "\xC2\xA0"), 64},
    {"c2_9f", bloco_64(5, "\xC2\x9F"), 0},
    {"continuacao_no_primeiro_byte", bloco_64(0, "\xA9"), 0},
    {"c4", bloco_64(5, "\xC4\x80"), 0},
    // Os caracteres de três bytes e os de outras iniciais com equivalente
    // saem pelas páginas, sem deixar o bloco; o cortado no fim fica para o
    // bloco seguinte.
    {"travessao", bloco_64(5, "\xE2\x80\x94"), 64},
    {"euro_no_fim", bloco_64(61, "€"), 64},
    {"euro_no_penultimo_byte", bloco_64(62, "€"), 62},
    {"euro_no_ultimo_byte", bloco_64(63, "€"), 63},
    {"aspas_e_c3_juntos", bloco_64(0, "“é” — Šœƒ…\r\n"), 64},
    {"tres_bytes_e_cr_no_ultimo_byte", bloco_64(60, "€\r\n"), 63},
    {"tres_bytes_e_lf_isolado", bloco_64(30, "‘\n’\n"), 64},
    {"sem_equivalente_de_tres", bloco_64(5, "\xE2\x86\x92"), 0},
    {"sem_equivalente_no_fim", bloco_64(61, "\xE2\x98\x80"), 0},
    {"sem_equivalente_no_penultimo_byte", bloco_64(62, "\xE2\x98\x80"), 62},
    {"sobrelonga_de_tres", bloco_64(5, "\xE0\x82\xAC"), 0},
    {"e0_com_a0", bloco_64(5, "\xE0\xA0\x80"), 0},  // U+0800: sem equivalente
    {"substituto", bloco_64(5, "\xED\xA0\x80"), 0},
    {"c0", bloco_64(5, "\xC0\x80"), 0},
    {"c1", bloco_64(5, "\xC1\x80"), 0},
    {"quatro_bytes", bloco_64(5, "\xF0\x9F\x98\x80"), 0},
    {"f8", bloco_64(5, "\xF8"), 0},
    {"continuacao_solta_depois_de_tres_bytes", bloco_64(5, "€\x80"), 0},
    {"tres_bytes_sem_a_segunda_continuacao", bloco_64(5, "\xE2\x82x"), 0},
    {"tres_bytes_sem_continuacao", bloco_64(5, "\xE2xy"), 0},
    {"tres_bytes_com_c3_no_lugar_da_continuacao", bloco_64(5, "\xE2\xC3\xA9"), 0},
    {"tres_bytes_cortado_por_cr_lf", bloco_64(61, "\xE2\x82\r\n"), 0},
    {"c4_cortado_por_cr", bloco_64(62, "\xC4\r\n"), 0},
    {"cr_sem_lf_e_tres_bytes", bloco_64(10, "\r€"), 0},
    {"c3_sem_continuacao", bloco_64(5, "\xC3x"), 0},
    {"c2_no_ultimo_byte", bloco_64(63, "\xC2\xA0"), 63},
    {"cr_isolado_e_cr_no_ultimo_byte", bloco_64(62, "\r\r\n"), 0},
    {"inicial_sem_continuacao_e_c3_no_ultimo_byte", bloco_64(62, "\xC3\xC3\xA9"), 0},
    {"cr_sem_lf_e_c3_no_ultimo_byte", bloco_64(62, "\r\xC3\xA9"), 0},
    {"c3_no_fim_e_c3_no_ultimo_byte", bloco_64(61, "\xC3\xA9\xC3\xA9"), 63},
    {"c4_no_ultimo_byte", bloco_64(63, "\xC4\x80"), 63},
};

// Os de 32 bytes, nas fronteiras do bloco: cada caractere cortado em cada
// ponto do fim, e os que o caminho exato recusa ou acha sem equivalente.
const bloco blocos_32[] = {
    {"so_ascii", std::string(32, 'a'), 32},
    {"nulo", bloco_32(7, std::string(1, '\0')), 32},
    {"lf_no_primeiro_byte", bloco_32(0, "\n"), 32},
    {"lf_no_ultimo_byte", bloco_32(31, "\n"), 32},
    {"lfs_seguidos", bloco_32(3, "\n\n\n\n\n\n\n\n\n\n"), 32},
    {"cr_lf_no_meio", bloco_32(10, "\r\n"), 32},
    {"cr_lf_no_fim", bloco_32(30, "\r\n"), 32},
    {"cr_no_ultimo_byte", bloco_32(31, "\r\n"), 31},
    {"cr_sem_lf_no_ultimo_byte", bloco_32(31, "\rx"), 31},
    {"cr_isolado", bloco_32(10, "\rx"), 0},
    {"cr_cr_lf", bloco_32(29, "\r\r\n"), 0},
    {"cr_antes_de_c3", bloco_32(10, "\r\xC3\xA9"), 0},
    {"c3_no_fim", bloco_32(30, "\xC3\xA9"), 32},
    {"c3_no_ultimo_byte", bloco_32(31, "\xC3\xA9"), 31},
    {"c2_a0", bloco_32(5, "\xC2\xA0"), 32},
    {"c2_81_pela_tabela", bloco_32(5, "\xC2\x81"), 32},
    {"c2_9f_sem_equivalente", bloco_32(5, "\xC2\x9F"), 0},
    {"c5_92_pela_tabela", bloco_32(29, "\xC5\x92"), 32},
    {"c4_sem_equivalente", bloco_32(5, "\xC4\x80"), 0},
    {"c4_no_ultimo_byte", bloco_32(31, "\xC4\x80"), 31},
    {"travessao_no_meio", bloco_32(5, "\xE2\x80\x94"), 32},
    {"travessao_no_fim", bloco_32(29, "\xE2\x80\x94"), 32},
    {"travessao_cortado_em_30", bloco_32(30, "\xE2\x80\x94"), 30},
    {"travessao_cortado_em_31", bloco_32(31, "\xE2\x80\x94"), 31},
    {"euro_cortado_em_30", bloco_32(30, "\xE2\x82\xAC"), 30},
    {"densos_seguidos", bloco_32(0, "\xE2\x82\xAC\xC3\xA7\xE2\x80\x9C\xC5\x93\xE2\x84\xA2"), 32},
    {"seta_sem_equivalente", bloco_32(5, "\xE2\x86\x92"), 0},
    {"seta_no_fim", bloco_32(29, "\xE2\x86\x92"), 0},
    {"seta_cortada_em_30", bloco_32(30, "\xE2\x86\x92"), 30},
    {"quatro_bytes", bloco_32(5, "\xF0\x9F\x98\x80"), 0},
    {"quatro_bytes_cortado_em_29", bloco_32(29, "\xF0\x9F\x98\x80"), 0},
    {"quatro_bytes_cortado_em_31", bloco_32(31, "\xF0\x9F\x98\x80"), 0},
    {"continuacao_no_primeiro_byte", bloco_32(0, "\xA9"), 0},
    {"continuacao_solta", bloco_32(12, "\xA9"), 0},
    {"c3_sem_continuacao", bloco_32(5, "\xC3x"), 0},
    {"tres_bytes_sem_o_terceiro", bloco_32(5, "\xE2\x80x"), 0},
    {"continuacao_a_mais", bloco_32(5, "\xC3\xA9\xA9"), 0},
    {"sobrelonga_c0", bloco_32(5, "\xC0\xAF"), 0},
    // C1 BF seria U+007F, e E0 83 A9, U+00E9: os dois com byte na tabela.
    {"sobrelonga_c1", bloco_32(5, "\xC1\xBF"), 0},
    {"sobrelonga_de_tres", bloco_32(5, "\xE0\x83\xA9"), 0},
    {"sobrelonga_de_tres_no_fim", bloco_32(30, "\xE0\x83\xA9"), 0},
    {"substituto", bloco_32(5, "\xED\xA0\x80"), 0},
    {"ff", bloco_32(5, "\xFF"), 0},
};

// Numa falha, o caso pelo nome.
void PrintTo(const bloco& b, std::ostream* os) { *os << b.nome; }

// O laço direto sobre o texto: avança o esperado, e o que avançou sai como o
// caminho exato o dá.
void conferir_avanco(const implementacao::funcoes& f, const std::string& texto,
                     std::size_t avanca) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  std::vector<unsigned char> saida(2 * texto.size() + 256);
  const auto [i, j, k] =
      f.converter(tabela_1252(), p, texto.size(), {}, saida.data(), saida.size());
  ASSERT_EQ(i, avanca);
  const convertido e = em_duas_passagens(texto.substr(0, i));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saida.data()), k), e.saida);
  EXPECT_EQ(j, e.c.decodificacao.tamanho);
}

// O bloco, e depois dele texto que não basta para outro bloco.
void conferir_laco_direto(const implementacao::funcoes& f, const bloco& b) {
  conferir_avanco(f, b.bytes + "\xC3\xA9z", b.avanca);
}

using laco_direto = com_implementacao<bloco>;

TEST_P(laco_direto, blocos_de_64_bytes) { conferir_laco_direto(laco(), caso()); }

// Sem a implementação no processador, nenhum caso.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(laco_direto);
INSTANTIATE_TEST_SUITE_P(laco, laco_direto,
                         testing::Combine(so_implementacao("avx512"), testing::ValuesIn(blocos_64)),
                         nome_implementacao());

using laco_direto_32 = com_implementacao<bloco>;

TEST_P(laco_direto_32, blocos_de_32_bytes) { conferir_laco_direto(laco(), caso()); }

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(laco_direto_32);
INSTANTIATE_TEST_SUITE_P(laco, laco_direto_32,
                         testing::Combine(so_implementacao("avx2"), testing::ValuesIn(blocos_32)),
                         nome_implementacao());

// Dois blocos seguidos, com um caractere ou um CR LF cortado entre eles: o
// laço converte os dois (o cortado sai com o segundo) ou, se o segundo não
// passa, para no começo do cortado, nunca entre ele e o primeiro bloco.
struct dois_blocos {
  const char* nome;
  std::string fim_do_primeiro;  // os últimos bytes do primeiro bloco
  std::string comeco_do_segundo;
  std::size_t avanca;
};

const dois_blocos cortes[] = {
    {"c3", "\xC3", "\xA9", 128},
    {"c2_a0", "\xC2", "\xA0", 128},
    {"c2_com_9f", "\xC2", "\x9F", 63},
    {"euro_depois_da_inicial", "\xE2", "\x82\xAC", 128},
    {"euro_depois_do_segundo_byte", "\xE2\x82", "\xAC", 128},
    {"s_com_caron", "\xC5", "\xA0", 128},
    {"c3_e_euro_no_segundo", "\xC3", "\xA9€", 128},
    {"euro_e_c3_no_segundo", "\xE2\x82", "\xACé", 128},
    {"cr_lf", "\r", "\n", 128},
    {"cr_lf_e_tres_bytes", "€\r", "\n—", 128},
    {"cr_sem_lf", "\r", "x", 63},
    {"cr_cr_lf", "\r", "\r\n", 63},
    {"c3_sem_continuacao", "\xC3", "x", 63},
    {"c3_com_tres_bytes_no_lugar_da_continuacao", "\xC3", "€", 63},
    {"tres_bytes_sem_a_ultima_continuacao", "\xE2\x82", "x", 62},
    {"tres_bytes_sem_continuacao", "\xE2", "xy", 63},
    {"sem_equivalente_cortado", "\xE2\x98", "\x80", 62},
    {"sem_equivalente_de_dois_cortado", "\xC4", "\x80", 63},
    {"sobrelonga_cortada", "\xE0", "\x82\xAC", 63},
    {"substituto_cortado", "\xED", "\xA0\x80", 63},
    {"ed_com_9f_cortado", "\xED", "\x9F\xBF", 63},  // U+D7FF: sem equivalente
    {"continuacao_a_mais", "\xC3", "\xA9\xA9", 63},
    {"erro_no_segundo_bloco", "\xC3", "\xA9 \xFF", 63},
    {"erro_no_segundo_bloco_depois_de_cr", "\r", "\n \xFF", 63},
    {"ascii_e_erro_no_segundo_bloco", "a", "b \xFF", 64},
    {"lf_isolado_no_comeco_do_segundo", "a", "\nb", 128},
    {"cr_lf_e_lf_isolado", "\r", "\n\n", 128},
    {"lf_isolado_no_fim_do_primeiro", "\n", "b", 128},
    {"c3_e_lf_isolado", "\xC3", "\xA9\n", 128},
    {"cr_lf_e_erro", "\r", "\n\xFF", 63},
};

void PrintTo(const dois_blocos& c, std::ostream* os) { *os << c.nome; }

using laco_direto_dois_blocos = com_implementacao<dois_blocos>;

// Os dois blocos também depois de outros que saem por conta (ASCII e C3):
// uma sequência longa deles passa a um laço só seu, e os dois blocos caem
// no começo dele, no meio ou na volta dele ao laço geral.
TEST_P(laco_direto_dois_blocos, converte_o_cortado_com_o_segundo) {
  const dois_blocos& c = caso();
  const std::string por_conta = std::string(60, 'a') + "\xC3\xA9\xC3\xA7";
  for (std::size_t antes = 0; antes <= 4; ++antes) {
    SCOPED_TRACE(testing::Message() << antes << " blocos antes");
    std::string texto;
    for (std::size_t b = 0; b < antes; ++b) texto += por_conta;
    texto +=
        std::string(64 - c.fim_do_primeiro.size(), 'a') + c.fim_do_primeiro + c.comeco_do_segundo;
    texto += std::string(64 * (antes + 2) - texto.size(), 'b') + "z";
    conferir_avanco(laco(), texto, 64 * antes + c.avanca);
  }
}

// Os avanços esperados são os de blocos de 64 bytes.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(laco_direto_dois_blocos);
INSTANTIATE_TEST_SUITE_P(laco, laco_direto_dois_blocos,
                         testing::Combine(so_implementacao("avx512"), testing::ValuesIn(cortes)),
                         nome_implementacao());

// Os mesmos cortes entre dois blocos de 32 bytes: os avanços da tabela
// contam em blocos de 64, e o texto tem a metade.
using laco_direto_dois_blocos_32 = com_implementacao<dois_blocos>;

TEST_P(laco_direto_dois_blocos_32, converte_o_cortado_com_o_segundo) {
  const dois_blocos& c = caso();
  std::string texto =
      std::string(32 - c.fim_do_primeiro.size(), 'a') + c.fim_do_primeiro + c.comeco_do_segundo;
  texto += std::string(64 - texto.size(), 'b') + "z";
  conferir_avanco(laco(), texto, c.avanca == 128 ? 64 : c.avanca - 32);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(laco_direto_dois_blocos_32);
INSTANTIATE_TEST_SUITE_P(laco, laco_direto_dois_blocos_32,
                         testing::Combine(so_implementacao("avx2"), testing::ValuesIn(cortes)),
                         nome_implementacao());

// Toda implementação tem o laço direto, nas duas formas de tabela: sem ele o
// caminho rápido sumiria calado.
TEST(laco_direto, toda_implementacao_tem) {
  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    EXPECT_NE(f->converter, nullptr) << f->identificador;
    EXPECT_NE(f->converter_dois_bytes, nullptr) << f->identificador;
  }
}

}  // namespace
