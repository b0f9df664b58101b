// A codificação em windows-1252 conferida contra a tabela inteira, escrita
// aqui à parte, byte a byte, como o Windows a define.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "implementacoes.hpp"
#include "tamanhos.hpp"
#include "texto/codificador.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/tabela_um_byte.hpp"
#include "texto/utf8.hpp"

namespace {

// O caractere de cada byte de windows-1252, de 00 a FF.
constexpr std::array<char32_t, 256> tabela_1252 = [] {
  std::array<char32_t, 256> t{};
  for (char32_t i = 0; i < 256; ++i) t[i] = i;
  const char32_t faixa[32] = {U'€',    U'\x81', U'‚', U'ƒ', U'„', U'…',    U'†', U'‡',
                              U'ˆ',    U'‰',    U'Š', U'‹', U'Œ', U'\x8D', U'Ž', U'\x8F',
                              U'\x90', U'‘',    U'’', U'“', U'”', U'•',    U'–', U'—',
                              U'˜',    U'™',    U'š', U'›', U'œ', U'\x9D', U'ž', U'Ÿ'};
  for (int i = 0; i < 32; ++i) t[0x80 + i] = faixa[i];
  return t;
}();

std::string em_utf8(char32_t cp) {
  std::string r;
  if (cp < 0x80) {
    r += char(cp);
  } else if (cp < 0x800) {
    r += char(0xC0 | (cp >> 6));
    r += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += char(0xE0 | (cp >> 12));
    r += char(0x80 | ((cp >> 6) & 0x3F));
    r += char(0x80 | (cp & 0x3F));
  } else {
    r += char(0xF0 | (cp >> 18));
    r += char(0x80 | ((cp >> 12) & 0x3F));
    r += char(0x80 | ((cp >> 6) & 0x3F));
    r += char(0x80 | (cp & 0x3F));
  }
  return r;
}

// A procura pelos dois caminhos, que têm de concordar: no texto já
// decodificado, e junto com a decodificação (que num texto sem CR não muda
// nada).
std::optional<pagina_codigo::sem_equivalente> procurar(const pagina_codigo::codificador& c,
                                                       const std::string& texto) {
  const auto r = c.procurar(texto);
  std::string dados = texto;
  const auto junto = c.decodificar_e_procurar(dados.data(), dados.size());
  esperar_mesma_procura(junto, r);
  return r;
}

TEST(pagina_1252, numero) {
  EXPECT_EQ(pagina_codigo::codificador_ansi(portatil()).pagina(), 1252u);
}

// Os testes seguintes rodam com cada implementação dos laços em blocos.
using pagina_1252_com = com_implementacao<>;
INSTANTIATE_TEST_SUITE_P(laco, pagina_1252_com, cada_implementacao(), nome_implementacao());

TEST_P(pagina_1252_com, cada_byte_da_tabela) {
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    const std::string texto = em_utf8(tabela_1252[b]);
    ASSERT_FALSE(procurar(codificador(), texto).has_value()) << "byte " << b;
    EXPECT_EQ(codificar(codificador(), texto), std::string(1, char(b))) << "byte " << b;
  }
}

TEST_P(pagina_1252_com, nenhum_outro_caractere_do_plano_basico) {
  std::array<bool, 0x10000> na_tabela{};
  for (const char32_t cp : tabela_1252) na_tabela[cp] = true;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const bool tem = !procurar(codificador(), em_utf8(cp)).has_value();
    ASSERT_EQ(tem, na_tabela[cp]) << "U+" << std::hex << unsigned(cp);
  }
}

TEST_P(pagina_1252_com, cada_caractere_no_meio_de_texto_longo) {
  // Cada caractere numa posição diferente de um bloco de 16, 32 ou 64 bytes,
  // entre trechos ASCII longos: o exame em blocos tem de ver o que o byte a
  // byte vê.
  std::array<int, 0x10000> byte_de{};
  byte_de.fill(-1);
  for (int b = 0; b < 256; ++b) byte_de[tabela_1252[b]] = b;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string antes(cp % 67, 'a');
    const std::string depois(70, 'z');
    const std::string texto = antes + em_utf8(cp) + depois;
    const auto r = procurar(codificador(), texto);
    if (byte_de[cp] < 0) {
      ASSERT_TRUE(r.has_value()) << "U+" << std::hex << unsigned(cp);
      ASSERT_EQ(r->deslocamento, antes.size()) << "U+" << std::hex << unsigned(cp);
    } else {
      ASSERT_FALSE(r.has_value()) << "U+" << std::hex << unsigned(cp);
      ASSERT_EQ(codificar(codificador(), texto), antes + char(byte_de[cp]) + depois);
    }
  }
}

TEST_P(pagina_1252_com, excecoes_juntas_em_qualquer_posicao) {
  // Até três exceções ao ASCII (LF e caracteres de dois e três bytes) em
  // todas as posições de um bloco de até 64 bytes e a distâncias variadas
  // umas das outras, com ASCII bastante depois para que o bloco inteiro seja
  // examinado de uma vez.
  const struct {
    std::string texto;
    std::string bytes;
  } excecoes[] = {{"", ""},
                  {"\n", "\r\n"},
                  {"\xC3\xA9", "\xE9"},
                  {"\xC3\xBF", "\xFF"},
                  {"\xC2\xA0", "\xA0"},
                  {"\xC2\x81", "\x81"},
                  {"\xE2\x82\xAC", "\x80"},
                  {"\xE2\x80\x94", "\x97"},
                  {"\xC5\x93", "\x9C"}};
  for (const auto& a : excecoes) {
    for (const auto& b : excecoes) {
      for (const auto& c : excecoes) {
        for (std::size_t antes = 0; antes < 66; ++antes) {
          for (std::size_t entre = 0; entre < 3; ++entre) {
            const std::string x(antes, 'x');
            const std::string y(entre, 'y');
            const std::string z(130, 'z');
            const std::string texto = x + a.texto + y + b.texto + y + c.texto + z;
            ASSERT_FALSE(codificador().procurar(texto).has_value());
            ASSERT_EQ(codificar(codificador(), texto), x + a.bytes + y + b.bytes + y + c.bytes + z)
                << antes << " " << entre;
          }
        }
      }
    }
  }
}

TEST_P(pagina_1252_com, texto_com_fins_de_linha) {
  EXPECT_EQ(codificar(codificador(), "ol\xC3\xA1\nmundo"), "ol\xE1\r\nmundo");
  EXPECT_EQ(codificar(codificador(), "\n\n"), "\r\n\r\n");
  EXPECT_EQ(codificar(codificador(), ""), "");
  EXPECT_EQ(codificar(codificador(), std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(codificar(codificador(), "custa 5 \xE2\x82\xAC\n"), "custa 5 \x80\r\n");
}

TEST_P(pagina_1252_com, texto_maior_que_a_area_de_saida_sai_inteiro) {
  // Mais que dois pedaços da leitura, com um LF em cada fronteira de bloco.
  std::string texto;
  std::string esperado;
  for (int i = 0; i < 200000; ++i) {
    texto += (i % 7 == 0) ? "\n" : (i % 11 == 0) ? "\xC3\xA7" : "abc";
    esperado += (i % 7 == 0) ? "\r\n" : (i % 11 == 0) ? "\xE7" : "abc";
  }
  EXPECT_EQ(codificar(codificador(), texto), esperado);
}

TEST_P(pagina_1252_com, texto_aleatorio_longo) {
  // Cada caractere da página, LF e trechos ASCII de tamanhos variados, em
  // ordem sorteada: a saída é a sequência dos bytes de cada um.
  std::mt19937 sorteio(20261215);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> ascii(1, 70);
  std::string texto;
  std::string esperado;
  while (texto.size() < 300000) {
    const int b = byte(sorteio);
    if (b == '\n') {
      texto += '\n';
      esperado += "\r\n";
    } else if (b < 0x80) {
      const std::string trecho(ascii(sorteio), static_cast<char>(b < 0x20 ? 'a' + b % 26 : b));
      texto += trecho;
      esperado += trecho;
    } else {
      texto += em_utf8(tabela_1252[b]);
      esperado += static_cast<char>(b);
    }
  }
  ASSERT_FALSE(codificador().procurar(texto).has_value());
  ASSERT_EQ(codificar(codificador(), texto), esperado);
}

TEST_P(pagina_1252_com, fins_de_linha_densos) {
  // Blocos com de nenhum a só LFs, entre letras de dois bytes e ASCII: cada
  // CR entra antes do seu LF também quando a saída de um bloco passa do
  // dobro de metade dele.
  const struct {
    const char* texto;
    const char* bytes;
  } pedacos[] = {{"\n", "\r\n"},
                 {"\xC3\xA9", "\xE9"},
                 {"\xC2\xBA", "\xBA"},
                 {"a", "a"},
                 {"\xE2\x80\x94", "\x97"}};
  for (int lfs_em_oito = 1; lfs_em_oito <= 8; ++lfs_em_oito) {
    std::mt19937 sorteio(static_cast<unsigned>(lfs_em_oito));
    std::uniform_int_distribution<int> oitavo(0, 7);
    std::uniform_int_distribution<std::size_t> outro(1, std::size(pedacos) - 1);
    std::string texto;
    std::string esperado;
    while (texto.size() < 3000) {
      const auto& p = pedacos[oitavo(sorteio) < lfs_em_oito ? 0 : outro(sorteio)];
      texto += p.texto;
      esperado += p.bytes;
    }
    ASSERT_EQ(codificar(codificador(), texto), esperado) << lfs_em_oito << " LFs em oito";
  }
}

TEST_P(pagina_1252_com, fins_de_trecho_em_textos_longos) {
  // Cada fim de trecho encostado em cada posição perto do fim de textos do
  // tamanho de um e de dois pedaços da leitura, cada um codificado inteiro
  // numa área do tamanho dele: nenhum byte pode cair fora da área nem se
  // perder no fim do texto.
  std::string oito_crlf;
  for (int i = 0; i < 8; ++i) oito_crlf += "\r\n";
  const std::string quinze(15, 'q');
  const struct {
    const char* nome;
    std::string texto;
    std::string esperado;
  } finais[] = {
      {"lf", "\n", "\r\n"},
      {"quinze_ascii_e_lf", quinze + "\n", quinze + "\r\n"},
      {"oito_lf_quinze_ascii_lf", std::string(8, '\n') + quinze + "\n",
       oito_crlf + quinze + "\r\n"},
      {"acento_e_lf", "\xC3\xA9\n", "\xE9\r\n"},
      {"euro", "\xE2\x82\xAC", "\x80"},
      {"lfs_e_acentos", "\n\xC3\xA1\n\xC2\xA0x\n", "\r\n\xE1\r\n\xA0x\r\n"},
  };
  // Cada "é" do começo (dois bytes na entrada, um na saída) desloca a
  // posição na saída em relação à da entrada; com tamanhos pequenos (nas
  // compilações de teste) todos os deslocamentos de um bloco de 16 bytes são
  // tentados, com pedaços de 256 KiB só o caso sem deslocamento.
  constexpr std::size_t t = tamanhos::pedaco_leitura;
  const int deslocamentos = t <= 4096 ? 16 : 1;
  // O laço mais largo para a 128 bytes do fim do texto.
  const std::size_t antes_do_fim = t <= 4096 ? 140 : 48;
  for (const auto& f : finais) {
    for (int d = 0; d < deslocamentos; ++d) {
      std::string acentos, acentos_1252;
      for (int i = 0; i < d; ++i) acentos += "\xC3\xA9", acentos_1252 += "\xE9";
      for (const std::size_t base : {t, 2 * t}) {
        for (std::size_t n = base - antes_do_fim; n <= base + 2; ++n) {
          const std::string ascii(n, 'a');
          const std::string texto = acentos + ascii + f.texto;
          const std::string esperado = acentos_1252 + ascii + f.esperado;
          ASSERT_EQ(codificar(codificador(), texto + "fim"), esperado + "fim")
              << f.nome << ", " << d << " acentos e " << n << " bytes ASCII antes";
          ASSERT_EQ(codificar(codificador(), texto), esperado)
              << f.nome << ", " << d << " acentos e " << n << " bytes ASCII antes, no fim";
        }
      }
    }
  }
}

struct caso_sem_equivalente {
  const char* nome;
  std::string texto;
  std::size_t deslocamento;
  char32_t ponto_codigo;
};

void PrintTo(const caso_sem_equivalente& c, std::ostream* os) { *os << c.nome; }

using sem_equivalente_1252 = com_implementacao<caso_sem_equivalente>;

TEST_P(sem_equivalente_1252, acha_o_primeiro) {
  const auto& c = caso();
  const auto r = procurar(codificador(), c.texto);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->deslocamento, c.deslocamento);
  EXPECT_EQ(r->ponto_codigo, c.ponto_codigo);
}

TEST_P(sem_equivalente_1252, acha_o_primeiro_depois_de_blocos_inteiros) {
  // O mesmo caso depois de texto que enche blocos de todas as larguras, com
  // caracteres de dois e três bytes que têm equivalente atravessando as
  // fronteiras deles.
  const auto& c = caso();
  for (std::size_t deslocamento = 0; deslocamento < 64; ++deslocamento) {
    std::string antes(deslocamento, 'a');
    while (antes.size() < 300) antes += "\xC3\xA7\xE2\x80\x94\xC2\xBA\n\xC5\x93x";
    const auto r = procurar(codificador(), antes + c.texto + std::string(70, 'z'));
    ASSERT_TRUE(r.has_value()) << deslocamento;
    ASSERT_EQ(r->deslocamento, antes.size() + c.deslocamento) << deslocamento;
    ASSERT_EQ(r->ponto_codigo, c.ponto_codigo) << deslocamento;
  }
}

INSTANTIATE_TEST_SUITE_P(
    casos, sem_equivalente_1252,
    testing::Combine(
        cada_implementacao(),
        testing::Values(
            caso_sem_equivalente{"seta", "a \xE2\x86\x92 b", 2, 0x2192},
            caso_sem_equivalente{"a_com_macron_nunca_vira_a", "\xC4\x81", 0, 0x0101},
            caso_sem_equivalente{"bom_no_inicio", "\xEF\xBB\xBFtexto", 0, 0xFEFF},
            caso_sem_equivalente{"controle_c1_sem_byte", "\xC2\x80", 0, 0x0080},
            caso_sem_equivalente{"naocaractere_ffff", "\xEF\xBF\xBF", 0, 0xFFFF},
            caso_sem_equivalente{"fora_do_plano_basico", "ok \xF0\x9F\x98\x80", 3, 0x1F600},
            caso_sem_equivalente{"o_primeiro_de_dois", "0123456789\xC3\xA9\xE2\x86\x92\xC4\x81", 12,
                                 0x2192})),
    nome_implementacao());

// A decodificação e a procura numa passagem só: o erro de UTF-8 vale mais que
// um caractere sem equivalente antes dele; sem erro, o primeiro sem
// equivalente, com o deslocamento no texto já normalizado.
struct caso_conferido {
  const char* nome;
  std::string entrada;
  std::optional<utf8::tipo_erro> erro;
  std::size_t erro_em;  // na entrada
  bool tem_faltante;
  std::size_t faltante_em;  // no texto normalizado
  char32_t ponto_codigo;
};

std::ostream& operator<<(std::ostream& os, const caso_conferido& c) { return os << c.nome; }

using decodificacao_e_procura = com_implementacao<caso_conferido>;

TEST_P(decodificacao_e_procura, em_qualquer_posicao_de_um_bloco) {
  // O caso depois de texto que o leva a cada posição de um bloco de até 64
  // bytes, com e sem CR LF que deslocam o texto normalizado, e com ASCII
  // bastante depois para um bloco inteiro.
  const auto& c = caso();
  for (const std::string linha : {"", "\xC3\xA7\r\n", "\xC2\xBA\r"}) {
    for (std::size_t colunas = 0; colunas < 68; ++colunas) {
      std::string antes;
      std::string normalizado;
      for (int k = 0; k < 20 && !linha.empty(); ++k) {
        antes += linha;
        normalizado += linha.substr(0, linha.find('\r')) + "\n";
      }
      antes += std::string(colunas, 'x');
      normalizado += std::string(colunas, 'x');
      std::string dados = antes + c.entrada + std::string(70, 'y');
      const auto r = codificador().decodificar_e_procurar(dados.data(), dados.size());
      const std::string onde = std::to_string(colunas) + " colunas depois de " + linha;
      ASSERT_EQ(r.decodificacao.erro.has_value(), c.erro.has_value()) << onde;
      if (c.erro) {
        ASSERT_EQ(r.decodificacao.erro->tipo, *c.erro) << onde;
        ASSERT_EQ(r.decodificacao.erro->deslocamento, antes.size() + c.erro_em) << onde;
      }
      ASSERT_EQ(r.faltante.has_value(), c.tem_faltante) << onde;
      if (c.tem_faltante) {
        ASSERT_EQ(r.faltante->deslocamento, normalizado.size() + c.faltante_em) << onde;
        ASSERT_EQ(r.faltante->ponto_codigo, c.ponto_codigo) << onde;
      }
      ASSERT_EQ(dados.substr(0, normalizado.size()), normalizado) << onde;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    casos, decodificacao_e_procura,
    testing::Combine(
        cada_implementacao(),
        testing::Values(caso_conferido{"todos_tem", "ol\xC3\xA1\r\nmundo \xE2\x82\xAC\xC2\xA0",
                                       std::nullopt, 0, false, 0, 0},
                        caso_conferido{"seta_depois_de_crlf", "a\r\nb\xE2\x86\x92", std::nullopt, 0,
                                       true, 3, 0x2192},
                        caso_conferido{"controle_c1_depois_de_crs", "a\r\r\xC2\x80", std::nullopt,
                                       0, true, 3, 0x80},
                        caso_conferido{"o_primeiro_de_dois", "\xC4\x81 \xE2\x86\x92", std::nullopt,
                                       0, true, 0, 0x101},
                        caso_conferido{"fora_do_plano_basico", "ok\r\n\xF0\x9F\x98\x80",
                                       std::nullopt, 0, true, 3, 0x1F600},
                        caso_conferido{"erro_depois_do_faltante_vale_mais", "\xE2\x86\x92 ok \xC3(",
                                       utf8::tipo_erro::sequencia_cortada, 7, false, 0, 0},
                        caso_conferido{"erro_longe_depois_do_faltante",
                                       "\xC4\x81" + std::string(150, 'a') + "\xED\xA0\x80",
                                       utf8::tipo_erro::substituto, 152, false, 0, 0},
                        caso_conferido{"erro_antes_do_faltante", "\xFF\xE2\x86\x92",
                                       utf8::tipo_erro::byte_inicial_invalido, 0, false, 0, 0},
                        caso_conferido{"faltante_cortado", "a\xE2\x86",
                                       utf8::tipo_erro::sequencia_cortada, 1, false, 0, 0},
                        caso_conferido{"faltante_sobrelongo", "a\xE0\x82\x92",
                                       utf8::tipo_erro::forma_sobrelonga, 1, false, 0, 0})),
    nome_implementacao());

// Cada valor de byte em cada posição de um bloco de até 64 bytes, seguido de
// continuações que o completam ou não, sobre fundos de ASCII, de letras de
// dois bytes e de CR LF: cada implementação decodifica, acha e codifica
// exatamente o que a portátil acha.
struct conversao_inteira {
  std::string bytes;
  utf8::resultado_decodificacao decodificacao;
  std::optional<pagina_codigo::sem_equivalente> faltante;
  std::string codificado;  // do texto antes do primeiro sem equivalente
};

conversao_inteira converter_inteira(const pagina_codigo::codificador& codificador,
                                    const std::string& entrada) {
  conversao_inteira r{entrada, {}, {}, {}};
  const auto c = codificador.decodificar_e_procurar(r.bytes.data(), r.bytes.size());
  r.decodificacao = c.decodificacao;
  r.faltante = c.faltante;
  if (!c.decodificacao.erro) {
    r.codificado = codificar(codificador, r.bytes.substr(0, c.faltante ? c.faltante->deslocamento
                                                                       : c.decodificacao.tamanho));
  }
  r.bytes.resize(c.decodificacao.tamanho);
  return r;
}

TEST_P(pagina_1252_com, cada_byte_em_cada_posicao_como_a_portatil) {
  const pagina_codigo::codificador referencia = pagina_codigo::codificador_ansi(portatil());
  const std::string continuacoes[] = {"",         "\x80",     "\xA9",         "\x80\x80",
                                      "\xA0\x80", "\x9F\xBF", "\x90\x80\x80", "\x8F\xBF\xBF",
                                      "\r",       "\n"};
  std::string depois;
  for (int k = 0; k < 30; ++k) depois += "\xC3\xA7\xC3\xA3\n\xC2\xBA";
  depois += std::string(70, 'z');
  for (const std::string fundo : {"x", "\xC3\xA9", "\xC3\xA7\r\n"}) {
    for (std::size_t posicao = 0; posicao < 68; ++posicao) {
      std::string antes;
      while (antes.size() + fundo.size() <= posicao) antes += fundo;
      antes += std::string(posicao - antes.size(), 'x');
      for (int b = 0; b < 256; ++b) {
        for (const std::string& resto : continuacoes) {
          const std::string entrada = antes + static_cast<char>(b) + resto + depois;
          const conversao_inteira esperado = converter_inteira(referencia, entrada);
          const conversao_inteira r = converter_inteira(codificador(), entrada);
          const auto onde = [&] {
            return "byte " + std::to_string(b) + " na posição " + std::to_string(posicao) +
                   " depois de " + fundo;
          };
          ASSERT_EQ(r.bytes, esperado.bytes) << onde();
          ASSERT_EQ(r.decodificacao.erro.has_value(), esperado.decodificacao.erro.has_value())
              << onde();
          if (r.decodificacao.erro) {
            ASSERT_EQ(r.decodificacao.erro->tipo, esperado.decodificacao.erro->tipo) << onde();
            ASSERT_EQ(r.decodificacao.erro->deslocamento, esperado.decodificacao.erro->deslocamento)
                << onde();
            ASSERT_EQ(r.decodificacao.erro->comprimento, esperado.decodificacao.erro->comprimento)
                << onde();
          }
          ASSERT_EQ(r.faltante.has_value(), esperado.faltante.has_value()) << onde();
          if (r.faltante) {
            ASSERT_EQ(r.faltante->deslocamento, esperado.faltante->deslocamento) << onde();
            ASSERT_EQ(r.faltante->ponto_codigo, esperado.faltante->ponto_codigo) << onde();
          }
          ASSERT_EQ(r.codificado, esperado.codificado) << onde();
        }
      }
    }
  }
}

// Os laços com tabelas de outras formas, como as que o Windows monta a partir
// da página do sistema: cada uma leva os laços por um caminho que a
// windows-1252 não usa (páginas de três bytes com o mesmo segundo byte,
// páginas demais para consultar de uma vez, letras de U+0080..U+00FF fora do
// próprio valor, nenhuma inicial completa). Os 128 bytes altos vão, em ordem,
// aos caracteres de `caracteres`; textos sorteados com eles, CR LF e uns
// poucos caracteres de fora dão o texto normalizado, o primeiro sem
// equivalente e os bytes, conferidos aqui sem os laços.
struct caso_tabela {
  const char* nome;
  std::vector<char32_t> caracteres;
  std::vector<char32_t> de_fora;
  bool latinas_no_lugar = false;  // U+0080..U+00FF saem como o próprio valor
};

// Numa falha, o caso pelo nome.
void PrintTo(const caso_tabela& c, std::ostream* os) { *os << c.nome; }

std::vector<char32_t> faixa(char32_t de, char32_t ate, char32_t passo = 1) {
  std::vector<char32_t> r;
  for (char32_t c = de; c <= ate; c += passo) r.push_back(c);
  return r;
}

std::vector<char32_t> juntas(std::initializer_list<std::vector<char32_t>> partes) {
  std::vector<char32_t> r;
  for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
  return r;
}

using tabela_inventada = com_implementacao<caso_tabela>;

TEST_P(tabela_inventada, textos_sorteados) {
  const caso_tabela& c = caso();
  ASSERT_LE(c.caracteres.size(), 128u);
  auto t = std::make_unique<pagina_codigo::tabela>();
  for (auto& b : t->byte_de) b = 0;
  std::vector<char> byte_de(c.caracteres.size());
  for (std::size_t k = 0; k < c.caracteres.size(); ++k) {
    const char32_t cp = c.caracteres[k];
    byte_de[k] = static_cast<char>(c.latinas_no_lugar && cp < 0x100 ? cp : 0x80 + k);
    t->byte_de[cp] = static_cast<unsigned char>(byte_de[k]);
  }
  pagina_codigo::preparar_atalhos(*t);
  const pagina_codigo::codificador codificador = com_tabela(*t, laco());
  for (unsigned semente = 0; semente < 60; ++semente) {
    std::mt19937 sorteio(semente);
    std::uniform_int_distribution<std::size_t> qual(0, c.caracteres.size() - 1);
    std::uniform_int_distribution<std::size_t> fora(0, c.de_fora.size() - 1);
    std::uniform_int_distribution<int> dado(0, 999);
    // Metade dos textos sem nenhum de fora; nos outros, raros.
    const int chance_de_fora = semente % 2 == 0 ? 0 : 3;
    std::string texto;
    std::string normalizado;
    std::string bytes;
    std::optional<pagina_codigo::sem_equivalente> faltante;
    while (texto.size() < 2000 + 37 * semente) {
      const int d = dado(sorteio);
      if (d < chance_de_fora) {
        const char32_t cp = c.de_fora[fora(sorteio)];
        if (!faltante) faltante = pagina_codigo::sem_equivalente{normalizado.size(), cp};
        texto += em_utf8(cp);
        normalizado += em_utf8(cp);
      } else if (d < 30) {
        texto += d < 15 ? "\r\n" : "\n";
        normalizado += '\n';
        bytes += "\r\n";
      } else if (d < 500) {
        const char letra = static_cast<char>('a' + d % 26);
        texto += letra;
        normalizado += letra;
        bytes += letra;
      } else {
        const std::size_t k = qual(sorteio);
        texto += em_utf8(c.caracteres[k]);
        normalizado += em_utf8(c.caracteres[k]);
        bytes += byte_de[k];
      }
    }
    std::string dados = texto;
    const auto r = codificador.decodificar_e_procurar(dados.data(), dados.size());
    ASSERT_FALSE(r.decodificacao.erro.has_value()) << semente;
    ASSERT_EQ(std::string_view(dados.data(), r.decodificacao.tamanho), normalizado) << semente;
    const auto sozinha = codificador.procurar(normalizado);
    // A conversão de um pedaço (com o laço direto, onde há) chega ao mesmo:
    // os bytes, ou o mesmo caractere sem equivalente e nada escrito.
    std::string pedaco = texto;
    std::string direto;
    const auto d = converter(codificador, pedaco, direto);
    ASSERT_FALSE(d.decodificacao.erro.has_value()) << semente;
    ASSERT_EQ(d.decodificacao.tamanho, normalizado.size()) << semente;
    ASSERT_EQ(d.faltante.has_value(), faltante.has_value()) << semente;
    if (faltante) {
      ASSERT_EQ(d.faltante->deslocamento, faltante->deslocamento) << semente;
      ASSERT_EQ(d.faltante->ponto_codigo, faltante->ponto_codigo) << semente;
      ASSERT_EQ(direto, "") << semente;
    } else {
      ASSERT_EQ(direto, bytes) << semente;
    }
    ASSERT_EQ(r.faltante.has_value(), faltante.has_value()) << semente;
    ASSERT_EQ(sozinha.has_value(), faltante.has_value()) << semente;
    if (faltante) {
      ASSERT_EQ(r.faltante->deslocamento, faltante->deslocamento) << semente;
      ASSERT_EQ(r.faltante->ponto_codigo, faltante->ponto_codigo) << semente;
      ASSERT_EQ(sozinha->deslocamento, faltante->deslocamento) << semente;
      continue;
    }
    ASSERT_EQ(codificar(codificador, normalizado), bytes) << semente;
  }
}

INSTANTIATE_TEST_SUITE_P(
    casos, tabela_inventada,
    testing::Combine(
        cada_implementacao(),
        testing::Values(
            // E2 80 e E3 80: o mesmo segundo byte em duas páginas.
            caso_tabela{"paginas_de_tres_bytes_com_o_mesmo_segundo_byte",
                        juntas({faixa(0x2010, 0x203F), faixa(0x3000, 0x302F), faixa(0xA0, 0xBF)}),
                        {0x2000, 0x3030, 0x303F, 0x20AC, 0x10348}},
            // Dez páginas: nenhuma consulta de todas de uma vez.
            caso_tabela{
                "paginas_demais",
                juntas({faixa(0x100, 0x37F, 0x40), faixa(0x101, 0x37F, 0x40), faixa(0x2000, 0x2027),
                        faixa(0x20AC, 0x20AC), faixa(0xE000, 0xE03F, 3), faixa(0xC0, 0xDF)}),
                {0x2028, 0x142, 0xE001, 0x80, 0x10348}},
            // Cirílico em D0 e D1, e as letras latinas fora do próprio valor.
            caso_tabela{
                "cirilico_e_latinas_fora_do_lugar",
                juntas({faixa(0x410, 0x44F), faixa(0x401, 0x401), faixa(0x451, 0x451),
                        faixa(0xE0, 0xFF, 2), faixa(0x2013, 0x2014), faixa(0x20AC, 0x20AC)}),
                {0x400, 0x450, 0xE1, 0xC3, 0x2015}},
            // As letras de U+00A0..U+00FF no próprio valor (o bloco delas sai por
            // conta, sem a tabela), com páginas demais para consultar de uma vez:
            // os outros blocos param a conversão direta.
            caso_tabela{"latinas_no_lugar_e_paginas_demais",
                        juntas({faixa(0xA0, 0xFF), faixa(0x100, 0x37F, 0x40)}),
                        {0x80, 0x101, 0x2000, 0x10348},
                        true},
            // Nenhuma inicial completa (C3 sem o sinal de vezes), com as letras de
            // U+0080..U+00FF no próprio valor.
            caso_tabela{"latinas_sem_uma",
                        juntas({faixa(0xC0, 0xD6), faixa(0xD8, 0xFF), faixa(0xA0, 0xBF),
                                faixa(0x152, 0x153), faixa(0x2018, 0x201E)}),
                        {0xD7, 0x80, 0x2039, 0x10348},
                        true})),
    nome_implementacao());

}  // namespace
