// A linha passageira de um arquivo longo: o nome cortado para caber na tela,
// numa linha só, e a porcentagem lida.
#include <gtest/gtest.h>

#include <string>

#include "saidas/andamento.hpp"

namespace {

struct caso_linha {
  const char* nome;
  std::string arquivo;  // já na forma segura
  unsigned porcentagem;
  std::size_t colunas_tela;
  std::string texto;  // vazio: nenhuma linha
  std::size_t colunas;
};

std::ostream& operator<<(std::ostream& o, const caso_linha& c) { return o << c.nome; }

class linha_passageira : public testing::TestWithParam<caso_linha> {};

TEST_P(linha_passageira, montada_para_caber) {
  const auto& c = GetParam();
  const saidas::linha_passageira r =
      saidas::montar_linha_passageira(c.arquivo, c.porcentagem, c.colunas_tela);
  EXPECT_EQ(r.texto, c.texto);
  EXPECT_EQ(r.colunas, c.colunas);
  // Nunca na última coluna, onde a tela a quebraria.
  EXPECT_LT(r.colunas, c.colunas_tela == 0 ? 80 : c.colunas_tela);
}

const std::string a20(20, 'a');
const std::string a70(70, 'a');

INSTANTIATE_TEST_SUITE_P(
    casos, linha_passageira,
    testing::Values(
        caso_linha{"nome_que_cabe", "notas.txt", 45, 80, "Convertendo: notas.txt (45%)", 28},
        // Numa tela de 40, o nome tem 19 colunas: as 13 de antes, as 7 da
        // maior porcentagem e a última, vazia, completam a tela.
        caso_linha{"nome_no_limite_exato", a20.substr(1), 100, 40,
                   "Convertendo: " + a20.substr(1) + " (100%)", 39},
        caso_linha{"nome_uma_coluna_maior_e_cortado", a20, 3, 40,
                   "Convertendo: " + a20.substr(3) + "… (3%)", 37},
        caso_linha{"tela_sem_largura_conhecida_tem_80", a70, 7, 0,
                   "Convertendo: " + a70.substr(13) + "… (7%)", 77},
        // Um caractere fora do ASCII conta como dois, a largura de um
        // ideograma, e as reticências também.
        caso_linha{"fora_do_ascii_conta_dois", "ãããããã", 5, 30, "Convertendo: ããã… (5%)", 26},
        caso_linha{"cortado_entre_caracteres_de_varios_bytes", "日本語の名前.txt", 50, 34,
                   "Convertendo: 日本語の名… (50%)", 31},
        caso_linha{"menor_tela_com_nome", "abcdef", 9, 24, "Convertendo: a… (9%)", 21},
        caso_linha{"tela_estreita_demais_sem_linha", "abcdef", 9, 23, "", 0},
        caso_linha{"porcentagem_acima_de_100_fica_em_100", "a.txt", 150, 80,
                   "Convertendo: a.txt (100%)", 25}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
