// As tabelas das trocas sugeridas: caso a caso, e cada entrada da tabela das
// bases contra a página de código do programa fora do Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/decomposicao.hpp"
#include "texto/decomposicao_tabela.hpp"

namespace {

std::string codigo(char32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
  return b;
}

const pagina_codigo::codificador& pagina() {
  static const auto c = pagina_codigo::codificador_ansi(*implementacao::disponiveis().back());
  return c;
}

struct caso_troca {
  const char* nome;
  char32_t caractere;
  const char* troca;  // em UTF-8; vazia sem troca
};

std::ostream& operator<<(std::ostream& os, const caso_troca& c) { return os << c.nome; }

class troca_sugerida : public testing::TestWithParam<caso_troca> {};

TEST_P(troca_sugerida, base_que_a_pagina_tem) {
  EXPECT_EQ(pagina().troca_sugerida(GetParam().caractere), GetParam().troca);
}

const caso_troca casos_troca[] = {
    {"a_com_macron", 0x0101, "a"},
    {"s_com_agudo", 0x015A, "S"},
    {"m_com_ponto_embaixo", 0x1E43, "m"},
    {"t_com_ponto_embaixo", 0x1E6C, "T"},
    // Descendo a decomposição, a primeira que a página tem: ǖ é ü e mácron.
    {"u_com_trema_e_macron_da_u_com_trema", 0x01D6, "ü"},
    {"angstrom_da_a_com_anel", 0x212B, "Å"},
    {"kelvin_da_k", 0x212A, "K"},
    // As formas que só mudam o desenho ou a largura da letra.
    {"a_de_largura_cheia", 0xFF21, "A"},
    {"a_matematico_em_negrito", 0x1D400, "A"},
    {"espaco_estreito_sem_quebra", 0x202F, " "},
    {"s_longo", 0x017F, "s"},
    // Sem decomposição, ou só com outro sinal: nada.
    {"d_cortado", 0x0110, ""},
    {"okina", 0x02BB, ""},
    {"seta", 0x2192, ""},
    {"marca_combinante", 0x0301, ""},
    {"um_circulado", 0x2460, ""},
    {"fi_ligado", 0xFB01, ""},
    {"wave_dash", 0x301C, ""},
    {"fora_do_plano_basico", 0x1F600, ""},
};

INSTANTIATE_TEST_SUITE_P(casos, troca_sugerida, testing::ValuesIn(casos_troca),
                         [](const auto& info) { return std::string(info.param.nome); });

struct caso_composta {
  const char* nome;
  char32_t letra, marca, composta;  // composta 0: nenhuma
};

std::ostream& operator<<(std::ostream& os, const caso_composta& c) { return os << c.nome; }

class composta : public testing::TestWithParam<caso_composta> {};

TEST_P(composta, da_letra_e_da_marca) {
  EXPECT_EQ(decomposicao::composta(GetParam().letra, GetParam().marca), GetParam().composta);
}

const caso_composta casos_composta[] = {
    {"e_agudo", U'e', 0x0301, 0x00E9},
    {"c_cedilha", U'c', 0x0327, 0x00E7},
    {"a_til", U'A', 0x0303, 0x00C3},
    {"m_ponto_embaixo", U'm', 0x0323, 0x1E43},
    // Uma composta que já tem um acento ganha outro: ê e agudo.
    {"e_circunflexo_e_agudo", 0x00EA, 0x0301, 0x1EBF},
    {"letra_sem_essa_composta", U'q', 0x0301, 0},
    {"marca_antes_da_marca", 0x0301, 0x0301, 0},
    // Uma exclusão da composição canônica não é a forma composta.
    {"exclusao_da_composicao", 0x05D9, 0x05B4, 0},
    {"nenhuma_letra", 0, 0x0301, 0},
};

INSTANTIATE_TEST_SUITE_P(casos, composta, testing::ValuesIn(casos_composta),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(marca_combinante, so_as_marcas) {
  for (const char32_t c :
       {0x0300, 0x0301, 0x036F, 0x0323, 0x0903, 0x20DD, 0x1AB0, 0xFE20, 0x1D165, 0xE0100}) {
    EXPECT_TRUE(decomposicao::marca_combinante(c)) << codigo(c);
  }
  for (const char32_t c :
       {0x0000, 0x0041, 0x00B4, 0x02BB, 0x02DC, 0x02FF, 0x0370, 0x2192, 0x25CC, 0xFFFF, 0x10FFFF}) {
    EXPECT_FALSE(decomposicao::marca_combinante(c)) << codigo(c);
  }
}

// Cada base da tabela é um caractere que a página tem, de um caractere que
// ela não tem: a tabela e a página do programa contam a mesma windows-1252.
TEST(tabela_das_bases, so_as_uteis_para_a_pagina) {
  const auto& bases = decomposicao::bases_1252;
  ASSERT_FALSE(bases.empty());
  EXPECT_TRUE(std::is_sorted(bases.begin(), bases.end(), [](const auto& a, const auto& b) {
    return a.caractere < b.caractere;
  }));
  for (const auto& b : bases) {
    EXPECT_FALSE(pagina().tem(b.caractere)) << codigo(b.caractere);
    EXPECT_TRUE(pagina().tem(b.base)) << codigo(b.caractere) << " dá " << codigo(b.base);
  }
  const auto& composicoes = decomposicao::composicoes_canonicas;
  EXPECT_TRUE(
      std::is_sorted(composicoes.begin(), composicoes.end(), [](const auto& a, const auto& b) {
        return std::pair{a.letra, a.marca} < std::pair{b.letra, b.marca};
      }));
}

}  // namespace
