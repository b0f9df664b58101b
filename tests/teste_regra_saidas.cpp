// A regra de que nomes da pasta de saída podem ser substituídos, com as
// identidades dos arquivos escritas à mão: links simbólicos e físicos,
// números de arquivo reaproveitados, pares de caixa e nomes curtos, sem montar
// sistema de arquivos algum.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mensagens/diagnostico.hpp"
#include "mensagens/falha.hpp"
#include "saidas/pasta_saida.hpp"

namespace fs = std::filesystem;

namespace {

using sistema::estado_arquivo;
using sistema::identidade_arquivo;
using sistema::tipo_arquivo;

identidade_arquivo id(std::uint64_t numero) { return {1, numero}; }

// Um arquivo do sistema de arquivos escrito à mão. Um link tem a própria
// identidade e leva a `alvo` (nada: um link sem destino). `listado` falso:
// o caminho leva ao arquivo, mas a listagem da pasta não tem esse nome (um
// nome curto 8.3, uma grafia de outra caixa numa pasta sem caixa).
struct arquivo_falso {
  std::string caminho;
  tipo_arquivo tipo = tipo_arquivo::regular;
  std::uint64_t numero = 0;
  std::optional<std::uint64_t> alvo = {};
  bool listado = true;
  bool somente_leitura = false;
};

class exames_falsos : public saidas::exames {
 public:
  explicit exames_falsos(std::vector<arquivo_falso> arquivos) : arquivos_(std::move(arquivos)) {}

  std::error_code examinar(const fs::path& caminho, bool seguir, estado_arquivo& e) const override {
    const auto a = std::find_if(arquivos_.begin(), arquivos_.end(),
                                [&](const auto& x) { return fs::path(x.caminho) == caminho; });
    if (a == arquivos_.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
    e = {};
    if (a->tipo == tipo_arquivo::link && seguir) {
      if (!a->alvo) return std::make_error_code(std::errc::no_such_file_or_directory);
      e.tipo = tipo_arquivo::regular;
      e.identidade = id(*a->alvo);
      return {};
    }
    e.tipo = a->tipo;
    e.identidade = id(a->numero);
    e.somente_leitura = !seguir && a->somente_leitura;
    return {};
  }

  std::error_code listar(const fs::path& pasta,
                         std::vector<sistema::entrada_pasta>& entradas) const override {
    for (const auto& a : arquivos_) {
      const fs::path c(a.caminho);
      if (!a.listado || c.parent_path() != pasta) continue;
      sistema::entrada_pasta e;
      e.nome = c.filename();
      e.regular = a.tipo == tipo_arquivo::regular;
      if (e.regular) e.identidade = id(a.numero);
      entradas.push_back(std::move(e));
    }
    return {};
  }

 private:
  std::vector<arquivo_falso> arquivos_;
};

enum class veredito {
  nada_no_caminho,
  substitui,
  mesmo_arquivo,  // a saída atingiria um arquivo que uma entrada lê
  saidas_iguais,  // a saída atingiria outra saída desta execução
  outro_nome,     // o caminho leva a um arquivo de outro nome
  somente_leitura,
  recusa,  // uma pasta
};

// Saídas já gravadas nesta execução: o nome e, se pedida, a identidade.
using saidas_gravadas = std::vector<std::pair<std::string, std::optional<std::uint64_t>>>;

// O nome do temporário em maiúsculas só leva a algum lugar numa pasta sem
// caixa.
const std::string temporario = "saida/.utf8_para_ansi-7-00000000000000aa.tmp";
const std::string temporario_maiusculo = "saida/.UTF8_PARA_ANSI-7-00000000000000AA.TMP";

// A pasta "saida" de uma execução que lista "entrada", sobre os arquivos
// falsos, com as saídas já gravadas e a caixa conhecida.
class pasta_falsa {
 public:
  pasta_falsa(const std::vector<arquivo_falso>& arquivos, const saidas_gravadas& gravadas)
      : falsos_(arquivos),
        entradas_(listar(falsos_)),
        pasta_("saida", "entrada", entradas_, falsos_) {
    for (const auto& [nome, numero] : gravadas) {
      pasta_.registrar(fs::path("saida") / nome,
                       numero ? std::optional<identidade_arquivo>(id(*numero)) : std::nullopt);
    }
    pasta_.conhecer_caixa(temporario);
  }
  saidas::pasta* operator->() { return &pasta_; }

 private:
  static std::vector<sistema::entrada_pasta> listar(const exames_falsos& falsos) {
    std::vector<sistema::entrada_pasta> entradas;
    EXPECT_FALSE(falsos.listar("entrada", entradas));
    return entradas;
  }
  exames_falsos falsos_;
  std::vector<sistema::entrada_pasta> entradas_;
  saidas::pasta pasta_;
};

struct caso_regra {
  const char* nome;
  std::vector<arquivo_falso> arquivos;
  saidas_gravadas gravadas;
  bool sem_caixa;
  std::string saida;  // o nome da saída a conferir
  veredito esperado;
  std::string outro = {};  // para outro_nome: o arquivo que a falha nomeia
};

std::ostream& operator<<(std::ostream& o, const caso_regra& c) { return o << c.nome; }

const caso_regra casos[] = {
    {"nada_no_caminho",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}},
     {},
     false,
     "a.txt",
     veredito::nada_no_caminho},
    {"saida_antiga_comum",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::regular, 20}},
     {},
     false,
     "a.txt",
     veredito::substitui},
    {"pasta_no_caminho",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::pasta, 20}},
     {},
     false,
     "a.txt",
     veredito::recusa},
    {"somente_leitura",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"saida/a.txt", tipo_arquivo::regular, 20, {}, true, true}},
     {},
     false,
     "a.txt",
     veredito::somente_leitura},
    {"link_fisico_de_outra_entrada",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/a.txt", tipo_arquivo::regular, 11}},
     {},
     false,
     "a.txt",
     veredito::mesmo_arquivo},
    {"link_simbolico_para_uma_entrada",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/a.txt", tipo_arquivo::link, 30, 11}},
     {},
     false,
     "a.txt",
     veredito::mesmo_arquivo},
    {"link_simbolico_para_fora",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"fora/copia.txt", tipo_arquivo::regular, 40},
      {"saida/a.txt", tipo_arquivo::link, 30, 40}},
     {},
     false,
     "a.txt",
     veredito::substitui},
    {"link_simbolico_sem_destino",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::link, 30}},
     {},
     false,
     "a.txt",
     veredito::substitui},
    // Só as candidatas são entradas: um link físico de `ultimo` nunca é lido.
    {"link_de_entrada_que_nao_e_candidata",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/ultimo", tipo_arquivo::regular, 12},
      {"entrada/relatorio.bak", tipo_arquivo::link, 31, 12},
      {"saida/a.txt", tipo_arquivo::regular, 12}},
     {},
     false,
     "a.txt",
     veredito::substitui},
    {"saida_desta_execucao_pelo_numero",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/b.txt", tipo_arquivo::regular, 50},
      {"saida/a.txt", tipo_arquivo::regular, 50}},
     {{"b.txt", 50}},
     false,
     "a.txt",
     veredito::saidas_iguais},
    {"saida_desta_execucao_sem_numero_pedido",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/b.txt", tipo_arquivo::regular, 50},
      {"saida/a.txt", tipo_arquivo::regular, 50}},
     {{"b.txt", std::nullopt}},
     false,
     "a.txt",
     veredito::saidas_iguais},
    // O número 50 foi de b.txt, mas b.txt hoje é outro arquivo: o número
    // foi reaproveitado pelo sistema, e o encontro não vale.
    {"numero_de_saida_reaproveitado",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/b.txt", tipo_arquivo::regular, 51},
      {"saida/a.txt", tipo_arquivo::regular, 50}},
     {{"b.txt", 50}},
     false,
     "a.txt",
     veredito::substitui},
    // O par de caixa numa pasta sem caixa que dá a cada grafia o seu número
    // (um sistema de arquivos em espaço de usuário).
    {"par_de_caixa_alem_do_latin1",
     {{"entrada/\xC5\x93uvre.txt", tipo_arquivo::regular, 10},
      {"entrada/\xC5\x92UVRE.txt", tipo_arquivo::regular, 11},
      {"saida/\xC5\x93uvre.txt", tipo_arquivo::regular, 60},
      {"saida/\xC5\x92UVRE.txt", tipo_arquivo::regular, 61, {}, false},
      {temporario_maiusculo, tipo_arquivo::regular, 99, {}, false}},
     {{"\xC5\x93uvre.txt", 60}},
     true,
     "\xC5\x92UVRE.txt",
     veredito::saidas_iguais},
    {"par_de_caixa_em_cirilico",
     {{"entrada/\xD0\xB4.txt", tipo_arquivo::regular, 10},
      {"entrada/\xD0\x94.txt", tipo_arquivo::regular, 11},
      {"saida/\xD0\xB4.txt", tipo_arquivo::regular, 60},
      {"saida/\xD0\x94.txt", tipo_arquivo::regular, 60, {}, false},
      {temporario_maiusculo, tipo_arquivo::regular, 99, {}, false}},
     {{"\xD0\xB4.txt", std::nullopt}},
     true,
     "\xD0\x94.txt",
     veredito::saidas_iguais},
    // Numa pasta que distingue a caixa, os dois nomes são dois arquivos.
    {"par_de_caixa_numa_pasta_com_caixa",
     {{"entrada/\xC5\x93uvre.txt", tipo_arquivo::regular, 10},
      {"entrada/\xC5\x92UVRE.txt", tipo_arquivo::regular, 11},
      {"saida/\xC5\x93uvre.txt", tipo_arquivo::regular, 60},
      {"saida/\xC5\x92UVRE.txt", tipo_arquivo::regular, 61}},
     {{"\xC5\x93uvre.txt", 60}},
     false,
     "\xC5\x92UVRE.txt",
     veredito::substitui},
    {"saida_antiga_de_outra_caixa",
     {{"entrada/nota.txt", tipo_arquivo::regular, 10},
      {"saida/NOTA.TXT", tipo_arquivo::regular, 20},
      {"saida/nota.txt", tipo_arquivo::regular, 20, {}, false},
      {temporario_maiusculo, tipo_arquivo::regular, 99, {}, false}},
     {},
     true,
     "nota.txt",
     veredito::substitui},
    {"nome_curto_de_outro_arquivo",
     {{"entrada/RELA~3I4.TXT", tipo_arquivo::regular, 10},
      {"saida/relatorio_mensal_longo.txt", tipo_arquivo::regular, 20},
      {"saida/RELA~3I4.TXT", tipo_arquivo::regular, 20, {}, false},
      {temporario_maiusculo, tipo_arquivo::regular, 99, {}, false}},
     {},
     true,
     "RELA~3I4.TXT",
     veredito::outro_nome,
     "saida/relatorio_mensal_longo.txt"},
};

class regra_saidas : public testing::TestWithParam<caso_regra> {};

TEST_P(regra_saidas, veredito) {
  const caso_regra& c = GetParam();
  pasta_falsa p(c.arquivos, c.gravadas);
  const fs::path caminho = fs::path("saida") / c.saida;
  try {
    const auto antigo = p->conferir_existente(caminho);
    ASSERT_TRUE(c.esperado == veredito::nada_no_caminho || c.esperado == veredito::substitui)
        << "esperava uma falha";
    EXPECT_EQ(antigo.has_value(), c.esperado == veredito::substitui);
  } catch (const falha& f) {
    // Uma falha diferente da esperada aparece como o programa a diria.
    const std::string diria = diagnostico::descrever(f);
    EXPECT_EQ(f.caminho(), caminho) << diria;
    const auto& d = f.detalhe();
    switch (c.esperado) {
      case veredito::mesmo_arquivo:
        EXPECT_TRUE(std::holds_alternative<erro_mesmo_arquivo>(d)) << diria;
        break;
      case veredito::saidas_iguais:
        EXPECT_TRUE(std::holds_alternative<erro_saidas_iguais>(d)) << diria;
        break;
      case veredito::outro_nome:
        ASSERT_TRUE(std::holds_alternative<erro_outro_nome>(d)) << diria;
        EXPECT_EQ(std::get<erro_outro_nome>(d).outro, fs::path(c.outro));
        break;
      case veredito::somente_leitura:
        EXPECT_TRUE(std::holds_alternative<erro_somente_leitura>(d)) << diria;
        break;
      case veredito::recusa:
        EXPECT_TRUE(std::holds_alternative<erro_sistema>(d)) << diria;
        break;
      default:
        ADD_FAILURE() << "falha inesperada: " << diria;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(casos, regra_saidas, testing::ValuesIn(casos),
                         [](const auto& i) { return std::string(i.param.nome); });

// Depois da falha de uma entrada, o que ficou no caminho da saída dela é
// uma saída antiga (de antes desta execução) só quando não é uma entrada nem
// uma saída desta execução.
struct caso_antiga {
  const char* nome;
  std::vector<arquivo_falso> arquivos;
  saidas_gravadas gravadas;
  std::string entrada;  // o nome da entrada que falhou
  bool antiga;
};

std::ostream& operator<<(std::ostream& o, const caso_antiga& c) { return o << c.nome; }

const caso_antiga casos_antiga[] = {
    {"nada_no_caminho", {{"entrada/a.txt", tipo_arquivo::regular, 10}}, {}, "a.txt", false},
    {"saida_antiga_comum",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::regular, 20}},
     {},
     "a.txt",
     true},
    {"saida_antiga_somente_leitura",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"saida/a.txt", tipo_arquivo::regular, 20, {}, true, true}},
     {},
     "a.txt",
     true},
    {"pasta_no_caminho",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::pasta, 20}},
     {},
     "a.txt",
     false},
    {"link_fisico_da_entrada",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::regular, 10}},
     {},
     "a.txt",
     false},
    {"link_simbolico_para_outra_entrada",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/b.txt", tipo_arquivo::regular, 11},
      {"saida/a.txt", tipo_arquivo::link, 50, 11}},
     {},
     "a.txt",
     false},
    {"link_simbolico_para_fora",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::link, 50, 77}},
     {},
     "a.txt",
     true},
    {"link_simbolico_sem_destino",
     {{"entrada/a.txt", tipo_arquivo::regular, 10}, {"saida/a.txt", tipo_arquivo::link, 50}},
     {},
     "a.txt",
     false},
    // Numa pasta sem caixa, a.txt leva à saída de A.TXT, gravada agora: com
    // a identidade conhecida ou pedida só agora.
    {"saida_desta_execucao_de_outra_caixa",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/A.TXT", tipo_arquivo::regular, 11},
      {"saida/A.TXT", tipo_arquivo::regular, 30},
      {"saida/a.txt", tipo_arquivo::regular, 30, {}, false}},
     {{"A.TXT", 30}},
     "a.txt",
     false},
    {"saida_desta_execucao_ainda_sem_identidade",
     {{"entrada/a.txt", tipo_arquivo::regular, 10},
      {"entrada/A.TXT", tipo_arquivo::regular, 11},
      {"saida/A.TXT", tipo_arquivo::regular, 30},
      {"saida/a.txt", tipo_arquivo::regular, 30, {}, false}},
     {{"A.TXT", std::nullopt}},
     "a.txt",
     false},
    // Só o nome de uma entrada leva a uma saída.
    {"nome_que_nao_e_de_entrada",
     {{"entrada/a.md", tipo_arquivo::regular, 10}, {"saida/a.md", tipo_arquivo::regular, 20}},
     {},
     "a.md",
     false},
};

class saida_antiga : public testing::TestWithParam<caso_antiga> {};

TEST_P(saida_antiga, so_o_que_nao_e_desta_execucao) {
  const caso_antiga& c = GetParam();
  pasta_falsa p(c.arquivos, c.gravadas);
  const auto antiga = p->saida_antiga(c.entrada);
  EXPECT_EQ(antiga, c.antiga ? std::optional(fs::path("saida") / c.entrada) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(casos, saida_antiga, testing::ValuesIn(casos_antiga),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
