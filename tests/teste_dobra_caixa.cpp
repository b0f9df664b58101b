// A dobra de caixa dos nomes: caso a caso, caractere a caractere contra o
// CaseFolding.txt do sistema e, por fim, a chave sem caixa de cada sistema.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "texto/dobra_caixa.hpp"
#include "texto/dobra_caixa_tabela.hpp"
#include "texto/sem_caixa.hpp"

namespace {

struct caso {
  const char* nome;
  std::string entrada;
  std::string esperado;
};

std::ostream& operator<<(std::ostream& os, const caso& c) { return os << c.nome; }

class dobra : public testing::TestWithParam<caso> {};

// O nome é lido só até o fim da vista: logo depois dela vêm bytes de
// continuação, que completariam uma sequência cortada no fim se a leitura
// passasse do fim.
TEST_P(dobra, troca_cada_caractere_pela_sua_dobra) {
  const std::string com_sobra = GetParam().entrada + "\x94\x80\x80";
  const std::string_view nome(com_sobra.data(), GetParam().entrada.size());
  EXPECT_EQ(nomes::dobrar_caixa(nome), GetParam().esperado);
}

// Depois de um \x vem sempre uma letra que não é hexadecimal, que o escape
// não engole.
const caso casos[] = {
    {"vazio", "", ""},
    {"ascii", "Notas FINAIS 2024.TXT", "notas finais 2024.txt"},
    {"ascii_vizinhos_das_letras", "@[`{AZaz", "@[`{azaz"},
    {"latin1", "ÀÉÎÕÜÇÑÞ", "àéîõüçñþ"},
    {"latin1_sem_dobra", "×÷ÿ", "×÷ÿ"},
    {"micro_vira_mi", "µ", "μ"},
    {"ligadura_oe", "ŒUVRE.txt", "œuvre.txt"},
    {"caron", "ŠKODA Žá", "škoda žá"},
    {"y_trema_volta_ao_latin1", "Ÿ", "ÿ"},
    {"l_cortado", "ŁÓDŹ", "łódź"},
    {"cirilico", "ДОМ Дом", "дом дом"},
    {"grego_com_acento", "ΆΈΉΏ", "άέήώ"},
    {"sigma_e_sigma_final", "ΣΟΦΌΣ σς", "σοφόσ σσ"},
    {"sinal_de_kelvin", "K\xE2\x84\xAA", "kk"},
    {"s_alemao_fica_na_dobra_simples", "ßẞ", "ßß"},
    {"i_turco_fica", "İı", "İı"},
    {"dobra_mais_longa_que_o_original", "Ⱥ", "ⱥ"},
    {"quatro_bytes_deseret", "𐐀𐐨", "𐐨𐐨"},
    {"continuacao_isolada", "a\x80Z", "a\x80z"},
    {"bytes_fora_do_utf8", "\xC0\xC1\xF5\xFFZ", "\xC0\xC1\xF5\xFFz"},
    {"sobrelonga_de_letra", "\xC1\x81", "\xC1\x81"},
    {"sobrelonga_de_tres_bytes", "\xE0\x83\x80", "\xE0\x83\x80"},
    {"substituto", "\xED\xA0\x80", "\xED\xA0\x80"},
    {"acima_de_10ffff", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
    {"sequencia_cortada_no_fim", "A\xD0", "a\xD0"},
    {"quatro_bytes_cortada_no_fim", "\xF0\x90\x90", "\xF0\x90\x90"},
    {"cortada_antes_de_letra", "\xD0Д\xE2\x84K", "\xD0д\xE2\x84k"},
};

INSTANTIATE_TEST_SUITE_P(casos, dobra, testing::ValuesIn(casos),
                         [](const auto& info) { return std::string(info.param.nome); });

std::string em_utf8(char32_t c) {
  std::string r;
  if (c < 0x80) {
    r += static_cast<char>(c);
  } else if (c < 0x800) {
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    r += static_cast<char>(0xE0 | (c >> 12));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (c >> 18));
    r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  return r;
}

// Todo caractere, de U+0000 a U+10FFFF (menos os substitutos, que não se
// escrevem em UTF-8), dobra como o CaseFolding.txt da mesma versão manda:
// confere de uma vez as faixas que o gerador montou e a procura nelas.
TEST(dobra_caixa, concorda_com_o_casefolding_em_todo_caractere) {
  const char* const caminho = "/usr/share/unicode/CaseFolding.txt";
  std::ifstream arquivo(caminho);
  if (!arquivo) GTEST_SKIP() << caminho << " não existe (pacote unicode-data)";
  std::string linha;
  std::getline(arquivo, linha);
  const std::string versao = std::string(nomes::versao_unicode_dobra);
  if (linha.rfind("# CaseFolding-" + versao + ".txt", 0) != 0) {
    GTEST_SKIP() << caminho << " é de outra versão do Unicode que a tabela (" << versao
                 << "): o teste dobra_caixa_tabela_atual mostra a diferença";
  }
  std::vector<char32_t> dobras(0x110000);
  for (char32_t c = 0; c < dobras.size(); ++c) dobras[c] = c;
  std::size_t lidas = 0;
  while (std::getline(arquivo, linha)) {
    unsigned codigo = 0;
    unsigned destino = 0;
    char estado = 0;
    if (linha.empty() || linha[0] == '#') continue;
    ASSERT_EQ(std::sscanf(linha.c_str(), "%x; %c; %x", &codigo, &estado, &destino), 3) << linha;
    if (estado != 'C' && estado != 'S') continue;
    dobras.at(codigo) = destino;
    ++lidas;
  }
  EXPECT_GT(lidas, 1000u);
  int falhas = 0;
  for (char32_t c = 0; c < dobras.size() && falhas < 10; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (nomes::dobrar_caixa(em_utf8(c)) != em_utf8(dobras[c])) {
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c)
                    << " deveria dobrar para U+" << static_cast<unsigned>(dobras[c]);
      ++falhas;
    }
  }
}

// A chave deste sistema: os pares que uma pasta sem caixa confunde e os que
// ela mantém separados, nomes com bytes fora do UTF-8 inclusive.
TEST(dobra_caixa, chave_sem_caixa_iguala_so_nomes_iguais_a_nao_ser_pela_caixa) {
  const struct {
    const char* a;
    const char* b;
    bool iguais;
  } pares[] = {
      {"œuvre.txt", "ŒUVRE.TXT", true},    {"šÿłдά.txt", "ŠŸŁДΆ.txt", true},
      {"\xE2\x84\xAA.txt", "k.txt", true}, {"a\xFF.txt", "A\xFF.TXT", true},
      {"a\xFF.txt", "a\xFE.txt", false},   {"\xC1\x81.txt", "a.txt", false},
      {"ß.txt", "ss.txt", false},
  };
  for (const auto& par : pares) {
    EXPECT_EQ(nomes::chave_sem_caixa(par.a) == nomes::chave_sem_caixa(par.b), par.iguais)
        << nomes::dobrar_caixa(par.a) << " / " << nomes::dobrar_caixa(par.b);
  }
}

}  // namespace
