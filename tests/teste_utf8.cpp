// A decodificação estrita e a normalização dos fins de linha, caso a caso.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "implementacoes.hpp"
#include "texto/utf8.hpp"

namespace {

using utf8::tipo_erro;

// Textos postos antes de cada caso, para que ele caia em todas as posições de
// um bloco de 16, 32 ou 64 bytes e com o texto já deslocado por CR LF
// anteriores, pouco ou muito (mais de um bloco inteiro): o exame em blocos e
// o exame byte a byte têm de concordar.
struct prefixo {
  // The prefix as it goes in, and below it the same prefix with each CR LF already turned into LF.
  // Offsets of errors are measured on the first, output sizes on the second.
  std::string entrada;
  std::string esperado;
  // Line breaks in the prefix, added to the line number a case expects on its own.
  std::uint64_t linhas;
};

// Each of the 4 bases is followed by 0 to 67 letters x, which gives 272 prefixes. By the time the
// case begins, the CR LF pairs have shortened the text by 0, 3, 20 or 70 bytes. None of the
// prefixes ends in CR, so a case that began with LF would not merge with what precedes it.
std::vector<prefixo> prefixos() {
  std::vector<prefixo> r;
  const struct {
    const char* linha_entrada;
    const char* linha_esperada;
    // Also serves as the count of line breaks, so a repeated base line must hold exactly one; with
    // two, the line numbers expected by the invalid cases would be wrong.
    int vezes;
  } bases[] = {{"", "", 0},
               {"a\r\n", "a\n", 3},
               {"a\xC3\xA7\xC3\xA3o\r\n", "a\xC3\xA7\xC3\xA3o\n", 20},
               {"\r\n", "\n", 70}};
  for (const auto& base : bases) {
    // For a fixed base, 64 consecutive lengths already give every remainder modulo 64, and so
    // modulo 16 and 32 too; the last four wrap around.
    for (std::size_t colunas = 0; colunas < 68; ++colunas) {
      prefixo p{"", "", static_cast<std::uint64_t>(base.vezes)};
      for (int k = 0; k < base.vezes; ++k) {
        p.entrada += base.linha_entrada;
        p.esperado += base.linha_esperada;
      }
      p.entrada += std::string(colunas, 'x');
      p.esperado += std::string(colunas, 'x');
      r.push_back(p);
    }
  }
  return r;
}

// Depois do caso, ASCII bastante para um bloco inteiro de 64 bytes.
const std::string sufixo(70, 'y');

struct caso_valido {
  const char* nome;
  // A std::string rather than a char pointer, so that a NUL inside the text counts: "a\0b"s has 3
  // bytes, where a pointer would stop after the first.
  std::string entrada;
  std::string esperado;
};

// GoogleTest prints parameters through this operator, so a failure shows the name of the case. It
// has to stay in the namespace of the type to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const caso_valido& c) { return os << c.nome; }

using decodificacao_valida = com_implementacao<caso_valido>;

// Decoding overwrites the buffer, hence the copy of the case. The string keeps its old size, and
// only its first r.tamanho bytes are the result: "a\r\r\n" goes in with 4 bytes and comes out as
// the 3 bytes "a\n\n".
TEST_P(decodificacao_valida, normaliza_no_lugar) {
  std::string dados = caso().entrada;
  const auto r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
  ASSERT_FALSE(r.erro.has_value());
  EXPECT_EQ(dados.substr(0, r.tamanho), caso().esperado);
}

// Here the case no longer ends the buffer: the CR of "a\r" is followed by a y and must still
// become one LF. An ASSERT leaves the test at the first prefix that fails, and the message shows
// that prefix.
TEST_P(decodificacao_valida, em_qualquer_posicao_de_um_texto_longo) {
  for (const prefixo& antes : prefixos()) {
    std::string dados = antes.entrada + caso().entrada + sufixo;
    const auto r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
    ASSERT_FALSE(r.erro.has_value()) << antes.entrada;
    ASSERT_EQ(dados.substr(0, r.tamanho), antes.esperado + caso().esperado + sufixo)
        << antes.entrada;
  }
}

using namespace std::string_literals;

// Combine runs each case with each implementation. The boundary cases take the first and last
// character of each encoded length, and both neighbours of the surrogate range. In "a\r\r\n" the
// first CR is a break by itself and the second pairs with the LF, so two breaks remain. Literals
// such as "a\xC2\x85" "b" are split because a \x escape takes in all the hexadecimal digits that
// follow, and b is one.
INSTANTIATE_TEST_SUITE_P(
    casos, decodificacao_valida,
    testing::Combine(
        cada_implementacao(),
        testing::Values(
            caso_valido{"vazio", "", ""},
            caso_valido{"ascii_longo", "abcdefghijklmnopqrstuvwxyz0123456789",
                        "abcdefghijklmnopqrstuvwxyz0123456789"},
            caso_valido{"nul_e_texto_comum", "a\0b"s, "a\0b"s},
            caso_valido{"limite_u007f", "\x7F", "\x7F"},
            caso_valido{"limite_u0080", "\xC2\x80", "\xC2\x80"},
            caso_valido{"limite_u07ff", "\xDF\xBF", "\xDF\xBF"},
            caso_valido{"limite_u0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
            caso_valido{"antes_dos_substitutos_ud7ff", "\xED\x9F\xBF", "\xED\x9F\xBF"},
            caso_valido{"depois_dos_substitutos_ue000", "\xEE\x80\x80", "\xEE\x80\x80"},
            caso_valido{"naocaractere_ufffe", "\xEF\xBF\xBE", "\xEF\xBF\xBE"},
            caso_valido{"limite_uffff", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
            caso_valido{"limite_u10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
            caso_valido{"limite_u10ffff", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
            caso_valido{"bom_e_caractere_comum", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
            caso_valido{"cr_isolado_lf_e_crlf", "a\rb\nc\r\nd", "a\nb\nc\nd"},
            caso_valido{"cr_cr_lf", "a\r\r\n", "a\n\n"}, caso_valido{"lf_cr", "a\n\rb", "a\n\nb"},
            caso_valido{"cr_no_fim", "a\r", "a\n"}, caso_valido{"so_crs", "\r\r\r", "\n\n\n"},
            caso_valido{
                "crlf_em_texto_longo_desloca_o_resto",
                "linha um\r\nlinha dois com acentuação\r\nlinha três, mais longa que oito\r\n",
                "linha um\nlinha dois com acentuação\nlinha três, mais longa que oito\n"},
            caso_valido{"outros_fins_de_linha_ficam",
                        "a\xC2\x85"
                        "b\xE2\x80\xA8"
                        "c\fd",
                        "a\xC2\x85"
                        "b\xE2\x80\xA8"
                        "c\fd"})),
    nome_implementacao());

// What is expected of a refused text when it stands alone in the buffer.
struct caso_invalido {
  const char* nome;
  std::string entrada;
  tipo_erro tipo;
  // In bytes of the raw input, before any CR LF shrinks: "um\r\ndois\r\nçã\xFF" gives 4 + 6 + 4 =
  // 14, though the normalized text before the error has only 12 bytes.
  std::size_t deslocamento;
  // Bytes that belong to the error, not the length the first byte announces: E2 82 followed by C3
  // gives 2, since C3 begins another character.
  std::size_t comprimento;
  // Line and column both start at 1, and the column counts characters of the normalized text.
  utf8::posicao onde;
};

std::ostream& operator<<(std::ostream& os, const caso_invalido& c) { return os << c.nome; }

using decodificacao_invalida = com_implementacao<caso_invalido>;

// The raw offset and the normalized size are checked separately, because they drift apart with
// each CR LF. The untouched case stays available for comparison, as only the copy is decoded.
TEST_P(decodificacao_invalida, diz_o_que_e_onde) {
  const auto& c = caso();
  std::string dados = c.entrada;
  const auto r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
  ASSERT_TRUE(r.erro.has_value());
  EXPECT_EQ(r.erro->tipo, c.tipo);
  EXPECT_EQ(r.erro->deslocamento, c.deslocamento);
  EXPECT_EQ(r.erro->comprimento, c.comprimento);
  // Os bytes recusados continuam lá, para o diagnóstico.
  EXPECT_EQ(dados.substr(r.erro->deslocamento, r.erro->comprimento),
            c.entrada.substr(c.deslocamento, c.comprimento));
  // On error r.tamanho covers the normalized text before the refused bytes, so the position right
  // after it is the position of the error.
  const auto p = utf8::posicao_apos({dados.data(), r.tamanho});
  EXPECT_EQ(p.linha, c.onde.linha);
  EXPECT_EQ(p.coluna, c.onde.coluna);
}

// The suffix also puts text after the error. A sequence cut by the end of the buffer, such as
// "ol\xC3", is now cut by a y, which is no continuation byte, so type and length stay the same.
TEST_P(decodificacao_invalida, em_qualquer_posicao_de_um_texto_longo) {
  const auto& c = caso();
  for (const prefixo& antes : prefixos()) {
    std::string dados = antes.entrada + c.entrada + sufixo;
    const auto r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
    ASSERT_TRUE(r.erro.has_value()) << antes.entrada;
    ASSERT_EQ(r.erro->tipo, c.tipo) << antes.entrada;
    // Adds the raw size of the prefix, not the normalized one: after 70 CR LF pairs the case
    // begins at byte 140 of the input, but at byte 70 of the output.
    ASSERT_EQ(r.erro->deslocamento, antes.entrada.size() + c.deslocamento) << antes.entrada;
    ASSERT_EQ(r.erro->comprimento, c.comprimento) << antes.entrada;
    // O que veio antes do caso já foi normalizado.
    ASSERT_GE(r.tamanho, antes.esperado.size());
    ASSERT_EQ(dados.substr(0, antes.esperado.size()), antes.esperado) << antes.entrada;
    const auto p = utf8::posicao_apos({dados.data(), r.tamanho});
    const auto fim_linha = antes.esperado.rfind('\n');
    // Without any LF the whole prefix is on the first line. Bytes can stand for columns here
    // because only letters x follow the last LF; the accented letters are all in finished lines.
    const std::uint64_t colunas_antes = fim_linha == std::string::npos
                                            ? antes.esperado.size()
                                            : antes.esperado.size() - fim_linha - 1;
    ASSERT_EQ(p.linha, antes.linhas + c.onde.linha) << antes.entrada;
    ASSERT_EQ(p.coluna, c.onde.coluna + (c.onde.linha == 1 ? colunas_antes : 0)) << antes.entrada;
  }
}

// C0, C1, F5 and FF are refused by the first byte alone, with length 1, whatever follows. Overlong
// forms, surrogates and values above 10FFFF are recognized from a complete sequence and take its 3
// or 4 bytes. In "caf\xE9s", E9 announces three bytes and the s cuts it after one.
INSTANTIATE_TEST_SUITE_P(
    casos, decodificacao_invalida,
    testing::Combine(
        cada_implementacao(),
        testing::Values(
            caso_invalido{
                "continuacao_isolada_80", "a\x80", tipo_erro::byte_inicial_invalido, 1, 1, {1, 2}},
            caso_invalido{
                "continuacao_isolada_bf", "\xBF", tipo_erro::byte_inicial_invalido, 0, 1, {1, 1}},
            caso_invalido{"c0", "\xC0\x80", tipo_erro::byte_inicial_invalido, 0, 1, {1, 1}},
            caso_invalido{"c1", "\xC1\xBF", tipo_erro::byte_inicial_invalido, 0, 1, {1, 1}},
            caso_invalido{"f5", "\xF5\x80\x80\x80", tipo_erro::byte_inicial_invalido, 0, 1, {1, 1}},
            caso_invalido{"ff", "ab\xFF", tipo_erro::byte_inicial_invalido, 2, 1, {1, 3}},
            caso_invalido{
                "latin1_entre_letras", "caf\xE9s", tipo_erro::sequencia_cortada, 3, 1, {1, 4}},
            caso_invalido{
                "sequencia_cortada_no_fim", "ol\xC3", tipo_erro::sequencia_cortada, 2, 1, {1, 3}},
            caso_invalido{"tres_bytes_cortada_no_fim",
                          "\xE2\x82",
                          tipo_erro::sequencia_cortada,
                          0,
                          2,
                          {1, 1}},
            caso_invalido{"quatro_bytes_cortada_no_fim",
                          "\xF0\x9F\x98",
                          tipo_erro::sequencia_cortada,
                          0,
                          3,
                          {1, 1}},
            caso_invalido{"cortada_por_ascii",
                          "\xC3"
                          "a",
                          tipo_erro::sequencia_cortada,
                          0,
                          1,
                          {1, 1}},
            caso_invalido{"cortada_por_outro_inicio",
                          "\xE2\x82\xC3\xA1",
                          tipo_erro::sequencia_cortada,
                          0,
                          2,
                          {1, 1}},
            caso_invalido{"sobrelonga_de_tres_bytes",
                          "\xE0\x80\xAF",
                          tipo_erro::forma_sobrelonga,
                          0,
                          3,
                          {1, 1}},
            caso_invalido{"sobrelonga_de_tres_bytes_maxima",
                          "\xE0\x9F\xBF",
                          tipo_erro::forma_sobrelonga,
                          0,
                          3,
                          {1, 1}},
            caso_invalido{"sobrelonga_de_quatro_bytes",
                          "\xF0\x8F\xBF\xBF",
                          tipo_erro::forma_sobrelonga,
                          0,
                          4,
                          {1, 1}},
            caso_invalido{"substituto_ud800", "\xED\xA0\x80", tipo_erro::substituto, 0, 3, {1, 1}},
            caso_invalido{"substituto_udfff", "\xED\xBF\xBF", tipo_erro::substituto, 0, 3, {1, 1}},
            caso_invalido{
                "acima_de_10ffff", "\xF4\x90\x80\x80", tipo_erro::acima_de_10ffff, 0, 4, {1, 1}},
            // A posição conta caracteres, não bytes, e linhas já normalizadas.
            caso_invalido{"posicao_apos_acentos_e_crlf",
                          "um\r\ndois\r\nçã\xFF",
                          tipo_erro::byte_inicial_invalido,
                          14,
                          1,
                          {3, 3}},
            caso_invalido{"posicao_apos_cr_isolado",
                          "a\rb\r\rcd\x80",
                          tipo_erro::byte_inicial_invalido,
                          7,
                          1,
                          {4, 3}},
            caso_invalido{"posicao_apos_trecho_ascii_longo",
                          "0123456789abcdef0123456789\n0123456789abcdef\xC3",
                          tipo_erro::sequencia_cortada,
                          43,
                          1,
                          {2, 17}})),
    nome_implementacao());

using decodificacao_com = com_implementacao<>;
// This suite varies only the implementation; the test builds its own texts.
INSTANTIATE_TEST_SUITE_P(laco, decodificacao_com, cada_implementacao(), nome_implementacao());

TEST_P(decodificacao_com, texto_aleatorio_longo_e_o_erro_no_fim) {
  // Pedaços sorteados, de todos os comprimentos de caractere e com todos os
  // fins de linha, até um texto bem maior que qualquer bloco; depois, um
  // erro: o texto sai normalizado, e o erro, com tipo e posição exatos.
  const struct {
    // Pieces must keep their meaning when joined in any order. That is why the lone CR comes with
    // an x: a bare "\r" drawn before "\n" would form one CR LF and yield one LF, while the
    // expected text would have two.
    const char* entrada;
    const char* esperado;
  } pedacos[] = {
      {"a", "a"},
      {"palavra ", "palavra "},
      {"0123456789abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghijklmnopqrstuvwxyz"},
      {"\xC3\xA7\xC3\xA3", "\xC3\xA7\xC3\xA3"},
      {"\xC2\xBA", "\xC2\xBA"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"\r\n", "\n"},
      {"\rx", "\nx"},
      {"\n", "\n"},
  };
  const struct {
    // Each sequence is wrong from its first byte on, so the expected offset is simply the size of
    // the text before it.
    std::string bytes;
    tipo_erro tipo;
  } erros[] = {{"\xED\xA0\x80", tipo_erro::substituto},
               {"\xC3(", tipo_erro::sequencia_cortada},
               {"\xE0\x9F\xBF", tipo_erro::forma_sobrelonga},
               {"\xF4\x90\x80\x80", tipo_erro::acima_de_10ffff},
               {"\xBF", tipo_erro::byte_inicial_invalido}};
  // The fixed seed repeats the same draws on each run with the same standard library; the
  // distribution's algorithm is not set by the standard, so another library may draw other pieces.
  // The generator is not restarted between errors, so each one follows a different text.
  std::mt19937 sorteio(11);
  std::uniform_int_distribution<std::size_t> qual(0, std::size(pedacos) - 1);
  for (const auto& e : erros) {
    std::string entrada;
    std::string esperado;
    // The longest piece has 36 bytes, so the text ends with between 20000 and 20035.
    while (entrada.size() < 20000) {
      const auto& p = pedacos[qual(sorteio)];
      entrada += p.entrada;
      esperado += p.esperado;
    }
    // The text is first decoded without the error, so that a failure in the second pass can be put
    // down to the bytes added there.
    std::string dados = entrada;
    auto r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
    ASSERT_FALSE(r.erro.has_value());
    ASSERT_EQ(dados.substr(0, r.tamanho), esperado);

    // Rebuilt from the input, since the first pass overwrote the buffer. The letters z keep the
    // error away from the end of the data.
    dados = entrada + e.bytes + std::string(100, 'z');
    r = utf8::decodificar_no_lugar(laco(), dados.data(), dados.size());
    ASSERT_TRUE(r.erro.has_value());
    EXPECT_EQ(r.erro->tipo, e.tipo);
    EXPECT_EQ(r.erro->deslocamento, entrada.size());
    // The size must be exact: neither a byte of the error nor a z may be counted, and no byte
    // before the error may be missing.
    EXPECT_EQ(dados.substr(0, r.tamanho), esperado);
  }
}

}  // namespace
