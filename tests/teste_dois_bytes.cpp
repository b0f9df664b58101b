// A codificação de dois bytes: a construção da tabela a partir de um
// conversor, a procura, a decodificação com procura, a codificação (um ou
// dois bytes por caractere, LF como CR LF) e a cópia de UTF-8 com CR LF.
// Numa página pequena escrita à mão (dois_bytes_sintetica.hpp) e na cp932
// inteira como os codecs do Python a dão (gerar_cp932.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cp932_dos_codecs.hpp"
#include "dois_bytes_sintetica.hpp"
#include "implementacoes.hpp"
#include "tamanhos.hpp"
#include "texto/codificacao_dois_bytes.hpp"
#include "texto/utf8.hpp"

namespace {

using pagina_codigo::tabela_dois_bytes;
using pagina_codigo_teste::cp932;

std::string em_utf8(char32_t cp) {
  std::string r;
  utf8::acrescentar(r, cp);
  return r;
}

using pagina_codigo::codificador;

// A procura pelos dois caminhos, que têm de concordar num texto sem CR.
std::optional<pagina_codigo::sem_equivalente> procurar(const codificador& c,
                                                       const std::string& texto) {
  const auto r = c.procurar(texto);
  std::string dados = texto;
  const auto junto = c.decodificar_e_procurar(dados.data(), dados.size());
  esperar_mesma_procura(junto, r);
  return r;
}

// O texto convertido como o programa o faz: em pedaços do tamanho da
// leitura, que acabam entre dois caracteres e nunca entre CR e LF, cada um
// numa passagem só. Só para um texto válido e com equivalente.
std::string converter_em_pedacos(const codificador& c, const std::string& texto) {
  std::string saida;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = std::min(texto.size(), inicio + tamanhos::pedaco_leitura);
    while (fim < texto.size() &&
           ((static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80 || texto[fim - 1] == '\r')) {
      --fim;
    }
    std::string pedaco = texto.substr(inicio, fim - inicio);
    std::string bytes;
    const auto r = converter(c, pedaco, bytes);
    saida += bytes;
    EXPECT_FALSE(r.decodificacao.erro.has_value() || r.faltante.has_value());
    inicio = fim;
  }
  return saida;
}

// O resultado de uma conversão é o esperado: o tamanho do texto
// decodificado, o erro de UTF-8 e o caractere sem equivalente.
void mesmo_resultado(const pagina_codigo::texto_conferido& r,
                     const utf8::resultado_decodificacao& d,
                     const std::optional<pagina_codigo::sem_equivalente>& faltante, int caso) {
  ASSERT_EQ(r.decodificacao.tamanho, d.tamanho) << caso;
  ASSERT_EQ(r.decodificacao.erro.has_value(), d.erro.has_value()) << caso;
  if (d.erro) {
    ASSERT_EQ(r.decodificacao.erro->deslocamento, d.erro->deslocamento) << caso;
    ASSERT_EQ(r.decodificacao.erro->tipo, d.erro->tipo) << caso;
  }
  ASSERT_EQ(r.faltante.has_value(), faltante.has_value()) << caso;
  if (faltante) {
    ASSERT_EQ(r.faltante->deslocamento, faltante->deslocamento) << caso;
    ASSERT_EQ(r.faltante->ponto_codigo, faltante->ponto_codigo) << caso;
  }
}

// Textos sorteados de `pedacos` (os primeiros `validos_com_equivalente`
// válidos e com equivalente na página t, até `validos` válidos, os demais
// inválidos): a decodificação com a procura dá o resultado da decodificação
// seguida da procura, e a conversão do pedaço numa passagem o mesmo, com os
// bytes da codificação.
void sortear_e_comparar(const codificador& t, const std::vector<std::string>& pedacos,
                        std::size_t validos_com_equivalente, std::size_t validos,
                        unsigned semente) {
  std::mt19937 sorteio(semente);
  for (int caso = 0; caso < 3000; ++caso) {
    std::string texto;
    const std::size_t quantos = sorteio() % 200;
    // Quase sempre caracteres com equivalente; de vez em quando um sem, ou
    // um inválido.
    for (std::size_t k = 0; k < quantos; ++k) {
      const unsigned dado = sorteio() % 1000;
      const std::size_t qual = dado < 990   ? sorteio() % validos_com_equivalente
                               : dado < 995 ? sorteio() % validos
                                            : sorteio() % pedacos.size();
      texto += pedacos[qual];
    }
    std::string esperado = texto;
    const auto d = t.decodificar(esperado.data(), esperado.size());
    std::optional<pagina_codigo::sem_equivalente> faltante;
    if (!d.erro) faltante = t.procurar({esperado.data(), d.tamanho});
    std::string dados = texto;
    const auto r = t.decodificar_e_procurar(dados.data(), dados.size());
    ASSERT_NO_FATAL_FAILURE(mesmo_resultado(r, d, faltante, caso));
    ASSERT_EQ(dados.substr(0, d.tamanho), esperado.substr(0, d.tamanho)) << caso;
    // A conversão do pedaço numa passagem: o mesmo resultado, os bytes da
    // codificação só sem falha, e numa falha o texto decodificado como o da
    // decodificação (a linha e a coluna saem dele).
    std::string pedaco = texto;
    std::string bytes;
    const auto c = converter(t, pedaco, bytes);
    ASSERT_NO_FATAL_FAILURE(mesmo_resultado(c, d, faltante, caso));
    if (d.erro || faltante) {
      ASSERT_EQ(bytes, "") << caso;
      ASSERT_EQ(pedaco.substr(0, d.tamanho), esperado.substr(0, d.tamanho)) << caso;
    } else {
      ASSERT_EQ(bytes, codificar(t, esperado.substr(0, d.tamanho))) << caso;
    }
  }
}

const tabela_dois_bytes& sintetica() {
  static const auto t = sintetica::construir();
  return *t;
}

TEST(tabela_dois_bytes, so_o_que_volta_exatamente_a_mesma_sequencia) {
  const auto t = sintetica::construir();
  ASSERT_NE(t, nullptr);
  const std::map<char16_t, std::string> esperados = sintetica::esperados();
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    const auto e = esperados.find(static_cast<char16_t>(c));
    std::string na_tabela;
    if (const unsigned v = t->bytes_de[c]; v != 0) {
      na_tabela += static_cast<char>(v & 0xFF);
      if (v > 0xFF) na_tabela += static_cast<char>(v >> 8);
    }
    ASSERT_EQ(na_tabela, e != esperados.end() ? e->second : "") << "U+" << std::hex << c;
  }
}

TEST(tabela_dois_bytes, recusada_sem_o_ascii_como_ele_e) {
  EXPECT_EQ(sintetica::construir(u'¥'), nullptr);
  EXPECT_EQ(sintetica::construir(std::nullopt, '!'), nullptr);
}

// Os testes dos laços rodam com cada implementação dos laços em blocos.
using dois_bytes_com = com_implementacao<>;
INSTANTIATE_TEST_SUITE_P(laco, dois_bytes_com, cada_implementacao(), nome_implementacao());

TEST_P(dois_bytes_com, codificacao_de_um_e_de_dois_bytes) {
  const struct {
    const char* texto;
    std::string bytes;
  } casos[] = {
      {"", ""},
      {"ol\xC3\xA9\n", "ol\xA9\r\n"},
      {"\xE4\xB8\x80\xE4\xB8\x81", "\x81\x40\x81\x5C"},
      {"\xD0\x90\n\xD0\x90", std::string("\x82\x0A\r\n\x82\x0A")},
      {"\xEF\xBD\xA1\xE3\x81\x82x\xEF\xBF\xBF", std::string("\xA1\x82\xA0x\x82\x01", 6)},
      {"\n\n", "\r\n\r\n"},
  };
  for (const auto& c : casos) {
    EXPECT_FALSE(procurar(com_tabela(sintetica(), laco()), c.texto).has_value()) << c.texto;
    EXPECT_EQ(codificar(com_tabela(sintetica(), laco()), c.texto), c.bytes) << c.texto;
  }
}

TEST_P(dois_bytes_com, primeiro_sem_equivalente) {
  const std::string ascii(100, 'a');
  const struct {
    std::string texto;
    std::size_t deslocamento;
    char32_t ponto_codigo;
  } casos[] = {
      {"\xC3\xA8", 0, U'è'},
      {"\xC3\xA9\xC3\x9F", 2, U'ß'},  // decodificado, mas sem volta
      {"x\xF0\x9F\x98\x80", 1, U'😀'},
      {ascii + "\xF0\x9F\x98\x80", 100, U'😀'},
      {ascii + "\xE3\x81\x82" + ascii + "\xE3\x81\x83" + ascii, 203, U'ぃ'},
      {"\xE4\xB8\x80" + ascii + "\xC3\xA8" + ascii + "\xC3\xA8", 103, U'è'},
  };
  for (const auto& c : casos) {
    // Em cada posição de um bloco, com ASCII antes.
    for (std::size_t antes = 0; antes < 67; antes += 11) {
      const std::string texto = std::string(antes, 'b') + c.texto + ascii;
      const auto r = procurar(com_tabela(sintetica(), laco()), texto);
      ASSERT_TRUE(r.has_value()) << texto;
      EXPECT_EQ(r->deslocamento, antes + c.deslocamento) << texto;
      EXPECT_EQ(r->ponto_codigo, c.ponto_codigo) << texto;
    }
  }
}

TEST_P(dois_bytes_com, decodificacao_com_procura) {
  // O deslocamento conta no texto normalizado; um erro de UTF-8 vale mais que
  // um caractere sem equivalente antes dele.
  std::string dados = "\xE3\x81\x82\r\n\xC3\xA9\r\xC3\xA8";
  auto r = com_tabela(sintetica(), laco()).decodificar_e_procurar(dados.data(), dados.size());
  ASSERT_FALSE(r.decodificacao.erro.has_value());
  EXPECT_EQ(dados.substr(0, r.decodificacao.tamanho), "\xE3\x81\x82\n\xC3\xA9\n\xC3\xA8");
  ASSERT_TRUE(r.faltante.has_value());
  EXPECT_EQ(r.faltante->deslocamento, 7u);

  dados = "\xC3\xA8 \xFF";
  r = com_tabela(sintetica(), laco()).decodificar_e_procurar(dados.data(), dados.size());
  ASSERT_TRUE(r.decodificacao.erro.has_value());
  EXPECT_EQ(r.decodificacao.erro->deslocamento, 3u);
  EXPECT_FALSE(r.faltante.has_value());
}

TEST_P(dois_bytes_com, decodificacao_com_procura_igual_a_das_duas_passagens) {
  // Textos sorteados de pedaços válidos e inválidos, com caracteres de três
  // bytes em sequência (o caminho de quatro em quatro) e fins de linha que
  // fazem o texto andar no lugar: o resultado é o da decodificação seguida
  // da procura. Entre os inválidos, os que só a faixa estreita do segundo
  // byte recusa: E0 83 A9 seria é, e ED A0 80 um substituto.
  const std::vector<std::string> pedacos = {"\xE3\x81\x82",
                                            "\xE4\xB8\x80",
                                            "\xE4\xB8\x81",
                                            "\xEF\xBD\xA1",
                                            "\xE0\xB8\x81",
                                            "\xED\x95\x9C",
                                            "\xEF\xBF\xBF",
                                            "\xC3\xA9",
                                            "\xD0\x90",
                                            "a",
                                            "\n",
                                            "\r",
                                            "\r\n",
                                            "0123456789",
                                            "\xE3\x81\x83",
                                            "\xC3\xA8",
                                            "\xF0\x9F\x98\x80",
                                            "\xE0\x83\xA9",
                                            "\xED\xA0\x80",
                                            "\xE3\x81",
                                            "\x80",
                                            "\xFF"};
  constexpr std::size_t validos_com_equivalente = 14;  // os primeiros
  constexpr std::size_t validos = 17;
  sortear_e_comparar(com_tabela(sintetica(), laco()), pedacos, validos_com_equivalente, validos,
                     42);
}

TEST_P(dois_bytes_com, texto_aleatorio_longo) {
  // Os caracteres da página, LF e trechos ASCII de tamanhos variados, em
  // ordem sorteada, por mais de um bloco de saída: a saída é a sequência dos
  // bytes de cada um.
  const std::map<char16_t, std::string> esperados = sintetica::esperados();
  std::vector<std::pair<std::string, std::string>> pecas;
  for (const auto& [c, bytes] : esperados) pecas.emplace_back(em_utf8(c), bytes);
  pecas.emplace_back("\n", "\r\n");
  std::mt19937 sorteio(20261215);
  std::uniform_int_distribution<std::size_t> qual(0, pecas.size());
  std::uniform_int_distribution<std::size_t> ascii(1, 80);
  std::string texto;
  std::string esperado;
  while (texto.size() < 600000) {
    const std::size_t k = qual(sorteio);
    if (k == pecas.size()) {
      const std::string trecho(ascii(sorteio), static_cast<char>('a' + texto.size() % 26));
      texto += trecho;
      esperado += trecho;
    } else {
      texto += pecas[k].first;
      esperado += pecas[k].second;
    }
  }
  ASSERT_FALSE(procurar(com_tabela(sintetica(), laco()), texto).has_value());
  ASSERT_EQ(codificar(com_tabela(sintetica(), laco()), texto), esperado);
  ASSERT_EQ(converter_em_pedacos(com_tabela(sintetica(), laco()), texto), esperado);
}

TEST(copia_com_crlf, cada_lf_vira_cr_lf) {
  std::string longo;
  for (int i = 0; i < 3000; ++i) longo += i % 13 == 0 ? "\n" : i % 5 == 0 ? "\xE3\x81\x82" : "z";
  std::string longo_crlf;
  for (const char c : longo) longo_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::pair<std::string, std::string> casos[] = {
      {"", ""},
      {"sem fim de linha", "sem fim de linha"},
      {"\n", "\r\n"},
      {"\na\n\nb\n", "\r\na\r\n\r\nb\r\n"},
      {"\xF0\x9F\x98\x80\n\xE2\x82\xAC", "\xF0\x9F\x98\x80\r\n\xE2\x82\xAC"},
      {longo, longo_crlf},
      {std::string(300000, 'x'), std::string(300000, 'x')},
  };
  for (const auto& [texto, esperado] : casos) {
    const codificador copia(65001, codificador::copia_utf8{}, portatil());
    EXPECT_EQ(codificar(copia, texto), esperado);
  }
}

const cp932& pagina_932() {
  static const cp932 p;
  return p;
}

TEST(cp932, tabela_igual_aos_codecs) {
  const cp932& p = pagina_932();
  ASSERT_NE(p.tabela, nullptr);
  ASSERT_GT(p.codificados.size(), 7000u);
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string na_tabela;
    if (const unsigned v = p.tabela->bytes_de[c]; v != 0) {
      na_tabela += static_cast<char>(v & 0xFF);
      if (v > 0xFF) na_tabela += static_cast<char>(v >> 8);
    }
    ASSERT_EQ(na_tabela, p.exato(static_cast<char16_t>(c)).value_or("")) << "U+" << std::hex << c;
  }
}

using cp932_com = com_implementacao<>;
INSTANTIATE_TEST_SUITE_P(laco, cp932_com, cada_implementacao(), nome_implementacao());

TEST_P(cp932_com, todos_os_caracteres_como_os_codecs) {
  // Cada caractere com equivalente exato, em linhas deslocadas para que caia
  // em posições diferentes dos blocos; e um sem equivalente no fim.
  const cp932& p = pagina_932();
  std::string linha;
  std::string linha_bytes;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c == '\n' || c == '\r' || (c >= 0xD800 && c <= 0xDFFF)) continue;
    if (const auto b = c < 0x80 ? std::optional<std::string>(std::string(1, static_cast<char>(c)))
                                : p.exato(static_cast<char16_t>(c))) {
      linha += em_utf8(c);
      linha_bytes += *b;
    }
  }
  std::string texto;
  std::string esperado;
  for (std::size_t k = 0; k < 5; ++k) {
    texto += std::string(k * 13, 'a') + linha + "\n";
    esperado += std::string(k * 13, 'a') + linha_bytes + "\r\n";
  }
  ASSERT_FALSE(procurar(com_tabela(*p.tabela, laco()), texto).has_value());
  EXPECT_EQ(codificar(com_tabela(*p.tabela, laco()), texto), esperado);
  EXPECT_EQ(converter_em_pedacos(com_tabela(*p.tabela, laco()), texto), esperado);
  // U+2016 os codecs codificam como 81 61, que volta como U+2225.
  const auto r = procurar(com_tabela(*p.tabela, laco()), texto + "\xE2\x80\x96" + linha);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->deslocamento, texto.size());
  EXPECT_EQ(r->ponto_codigo, U'\u2016');
}

TEST_P(cp932_com, conversao_numa_passagem_igual_a_das_duas) {
  // Como na página sintética, com o texto em japonês: kanji e kana (três
  // bytes em UTF-8, dois na página), katakana de meia largura (três e um),
  // letras de dois bytes em UTF-8, e raros sem equivalente ou inválidos.
  const std::vector<std::string> pedacos = {"あ",          "漢",
                                            "字",          "、",
                                            "ｱ",           "｡",
                                            "ﾟ",           "§",
                                            "α",           "Ж",
                                            "a",           "\n",
                                            "\r",          "\r\n",
                                            "0123456789",  "€",
                                            "é",           "\xF0\x9F\x98\x80",
                                            "\xE3\x81",    "\x80",
                                            "\xFF",        "\xE0\x83\xA9",
                                            "\xED\xA0\x80"};
  sortear_e_comparar(com_tabela(*pagina_932().tabela, laco()), pedacos, 15, 18, 932);
}

// A AVX-512 tem o laço em blocos das páginas de dois bytes: sem ele o caminho
// rápido sumiria calado.
TEST(laco_dois_bytes, avx512_tem) {
  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    if (std::string_view(f->identificador) == "avx512") {
      EXPECT_NE(f->converter_dois_bytes, nullptr);
    }
  }
}

// O laço em blocos sozinho, na página sintética, sobre uma janela de 64
// bytes: `fim` nos bytes de `onde` em diante, ASCII antes, e depois o que
// não basta para outra janela. Ele avança até onde se espera (o fim da
// janela, o corte antes de um caractere ou de um CR que passa dela, ou nada
// quando a janela tem o que ele não converte), e o que avançou sai como o
// caminho exato o dá.
struct janela {
  const char* nome;
  std::size_t onde;
  std::string fim;
  std::size_t avanca;
};

const janela janelas[] = {
    {"tres_bytes_no_fim", 61, "あ", 64},
    {"tres_bytes_cortado_em_62", 62, "あ", 62},
    {"tres_bytes_cortado_em_63", 63, "あ", 63},
    {"meia_largura_no_fim", 61, "｡", 64},
    {"meia_largura_cortado", 62, "｡", 62},
    {"dois_bytes_no_fim", 62, "é", 64},
    {"dois_bytes_cortado", 63, "é", 63},
    {"segundo_byte_como_lf", 62, "А", 64},  // 82 0A: o 0A não é um fim de linha
    {"inicial_e0", 61, "ก", 64},
    {"inicial_ed", 61, "한", 64},
    {"o_ultimo_do_plano_basico", 61, "\xEF\xBF\xBF", 64},
    {"cr_lf_no_fim", 62, "\r\n", 64},
    {"cr_no_ultimo_byte", 63, "\r\n", 63},
    {"cr_sozinho_no_fim", 62, "\rx", 64},
    {"cr_sozinho_no_ultimo_byte", 63, "\rx", 63},
    {"cr_cr_lf", 62, "\r\r\n", 63},
    {"lf_no_ultimo_byte", 63, "\n", 64},
    {"lf_no_primeiro_byte", 0, "\nあ", 64},
    {"cr_antes_de_tres_bytes_cortado", 61, "\rあ", 62},
    {"sem_equivalente", 30, "ぃ", 0},
    {"sem_equivalente_no_fim", 61, "ぃ", 0},
    {"sem_equivalente_cortado", 62, "ぃ", 62},
    {"sem_equivalente_de_dois_bytes", 10, "è", 0},
    {"quatro_bytes", 20, "\xF0\x9F\x98\x80", 0},
    {"quatro_bytes_cortado", 62, "\xF0\x9F\x98\x80", 0},
    {"continuacao_no_primeiro_byte", 0, "\xA9", 0},
    {"continuacao_a_mais", 20, "あ\x81", 0},
    {"ff", 40, "\xFF", 0},
    {"ff_no_ultimo_byte", 63, "\xFF", 0},
    {"sobrelonga_c0", 10, "\xC0\xAF", 0},
    {"sobrelonga_de_tres", 61, "\xE0\x83\xA9", 0},
    {"substituto", 61, "\xED\xA0\x80", 0},
    {"dois_bytes_sem_continuacao_antes_de_cr", 62, "\xC3\r\n", 0},
    {"tres_bytes_sem_continuacao_antes_de_cr", 61, "\xE3\x81\r\n", 0},
    {"tres_bytes_sem_continuacao_no_fim", 61, "\xE3\x81x", 0},
};

void PrintTo(const janela& c, std::ostream* os) { *os << c.nome; }

// Cheias de caracteres: 21 de três bytes e um ASCII, 32 de dois bytes (o
// máximo de consultas numa janela), e uma mistura.
std::string repetir(std::string_view s, std::size_t vezes) {
  std::string r;
  for (std::size_t k = 0; k < vezes; ++k) r += s;
  return r;
}

const janela cheias[] = {
    {"vinte_e_um_de_tres_bytes", 0, repetir("あ", 21) + "a", 64},
    {"trinta_e_dois_de_dois_bytes", 0, repetir("é", 32), 64},
    {"trinta_e_dois_de_dois_bytes_na_pagina", 0, repetir("А", 32), 64},
    {"mistura", 0, repetir("一é｡\r\n", 6) + "ab\n\n", 64},
};

using laco_dois_bytes = com_implementacao<janela>;

TEST_P(laco_dois_bytes, janela_de_64_bytes) {
  const janela& c = caso();
  const implementacao::funcoes& f = laco();
  const pagina_codigo::codificador sintetico = com_tabela(sintetica(), f);
  std::string texto = std::string(c.onde, 'a') + c.fim;
  texto += std::string(100 - texto.size(), 'b');
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  std::vector<unsigned char> saida(2 * texto.size() + 256);
  const auto [i, j, k] =
      f.converter_dois_bytes(sintetica(), p, texto.size(), {}, saida.data(), saida.size());
  ASSERT_EQ(i, c.avanca);
  std::string decodificado = texto.substr(0, i);
  const auto d = utf8::decodificar_no_lugar(f, decodificado.data(), decodificado.size());
  ASSERT_FALSE(d.erro.has_value());
  EXPECT_EQ(j, d.tamanho);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saida.data()), k),
            codificar(sintetico, decodificado.substr(0, d.tamanho)));
  // O pedaço inteiro, com o resto pelo exame um a um, como nas duas
  // passagens.
  std::string pedaco = texto;
  std::string bytes;
  const auto r = converter(sintetico, pedaco, bytes);
  std::string esperado = texto;
  const auto e = sintetico.decodificar_e_procurar(esperado.data(), esperado.size());
  ASSERT_EQ(r.decodificacao.tamanho, e.decodificacao.tamanho);
  ASSERT_EQ(r.decodificacao.erro.has_value(), e.decodificacao.erro.has_value());
  if (e.decodificacao.erro) {
    EXPECT_EQ(r.decodificacao.erro->deslocamento, e.decodificacao.erro->deslocamento);
  }
  ASSERT_EQ(r.faltante.has_value(), e.faltante.has_value());
  if (e.faltante) {
    EXPECT_EQ(r.faltante->deslocamento, e.faltante->deslocamento);
  }
  if (!e.decodificacao.erro && !e.faltante) {
    EXPECT_EQ(bytes, codificar(sintetico, esperado.substr(0, e.decodificacao.tamanho)));
  }
}

// Sem a implementação no processador, nenhum caso.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(laco_dois_bytes);
INSTANTIATE_TEST_SUITE_P(laco, laco_dois_bytes,
                         testing::Combine(so_implementacao("avx512"), testing::ValuesIn(janelas)),
                         nome_implementacao());
INSTANTIATE_TEST_SUITE_P(cheias, laco_dois_bytes,
                         testing::Combine(so_implementacao("avx512"), testing::ValuesIn(cheias)),
                         nome_implementacao());

}  // namespace
