// A passagem entre UTF-8 e UTF-16 que o Windows usa nos nomes, nas mensagens
// do console e nos motivos do sistema.
#include <gtest/gtest.h>

#include <string>

#include "texto/utf16.hpp"

namespace {

// Checks UTF-8 to UTF-16 conversion and back: well-formed pairs from a table must match exactly
// each way, and separate tests fix the result for malformed input. Whole-string conversion puts
// U+FFFD in place of what it cannot decode, while reading character by character returns a lone
// surrogate as it is.
struct caso_utf16 {
  const char* nome;
  std::string utf8;
  std::u16string utf16;
};

std::ostream& operator<<(std::ostream& o, const caso_utf16& c) { return o << c.nome; }

class ida_e_volta : public testing::TestWithParam<caso_utf16> {};

TEST_P(ida_e_volta, nos_dois_sentidos) {
  const auto& c = GetParam();
  EXPECT_EQ(utf16::de_utf8(c.utf8), c.utf16);
  EXPECT_EQ(utf16::para_utf8<char16_t>(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    casos, ida_e_volta,
    testing::Values(caso_utf16{"vazio", "", u""}, caso_utf16{"ascii", "nota.txt", u"nota.txt"},
                    caso_utf16{"acentos_e_seta", "Conversão → ok", u"Conversão → ok"},
                    caso_utf16{"fora_do_plano_basico", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
                    caso_utf16{"ultimo_do_plano_basico", "\xEF\xBF\xBF", u"\uFFFF"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(utf16, o_que_nao_forma_texto_vira_o_caractere_de_troca) {
  EXPECT_EQ(utf16::de_utf8("a\xE3o"), u"a\uFFFDo");
  // A sequence cut short yields one U+FFFD per byte, here two.
  EXPECT_EQ(utf16::de_utf8("\xF0\x9F"), u"\uFFFD\uFFFD");
  EXPECT_EQ(utf16::para_utf8<char16_t>(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16::para_utf8<char16_t>(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(utf16, ler_mostra_o_substituto_sem_par_pelo_codigo) {
  const std::u16string s = std::u16string(1, char16_t(0xD83D)) + u"x" + u"\U0001F600";
  std::size_t i = 0;
  EXPECT_EQ(utf16::ler<char16_t>(s, i), U'\xD83D');
  EXPECT_EQ(utf16::ler<char16_t>(s, i), U'x');
  // D83D now has its partner DE00, so one call consumes two units and the index goes from 2 to 4.
  EXPECT_EQ(utf16::ler<char16_t>(s, i), U'\U0001F600');
  EXPECT_EQ(i, s.size());
}

}  // namespace
