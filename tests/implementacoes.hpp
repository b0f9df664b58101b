// Os testes dos laços em blocos rodam com cada implementação que o
// processador tem (a portátil sempre), e cada resultado leva o nome dela.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "texto/blocos/implementacao.hpp"
#include "texto/pagina_codigo.hpp"

inline auto cada_implementacao() { return testing::ValuesIn(implementacao::disponiveis()); }

// Só a implementação `identificador`, se o processador a tem: os casos que
// dependem da largura do bloco dela.
inline auto so_implementacao(std::string_view identificador) {
  std::vector<const implementacao::funcoes*> r;
  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    if (identificador == f->identificador) r.push_back(f);
  }
  return testing::ValuesIn(r);
}

// Usa a implementação do parâmetro durante o teste; `Caso` é o tipo do caso
// de uma tabela, ou nada.
template <class Caso = void>
class com_implementacao
    : public testing::TestWithParam<std::tuple<const implementacao::funcoes*, Caso>> {
 protected:
  void SetUp() override { implementacao::usar(*std::get<0>(this->GetParam())); }
  void TearDown() override { implementacao::usar(*implementacao::disponiveis().back()); }
  const Caso& caso() const { return std::get<1>(this->GetParam()); }
};

template <>
class com_implementacao<void> : public testing::TestWithParam<const implementacao::funcoes*> {
 protected:
  void SetUp() override { implementacao::usar(*GetParam()); }
  void TearDown() override { implementacao::usar(*implementacao::disponiveis().back()); }
};

// Nomes: "avx2" ou "avx2_nome_do_caso".
struct nome_implementacao {
  std::string operator()(const testing::TestParamInfo<const implementacao::funcoes*>& info) const {
    return info.param->identificador;
  }
  template <class Caso>
  std::string operator()(
      const testing::TestParamInfo<std::tuple<const implementacao::funcoes*, Caso>>& info) const {
    return std::string(std::get<0>(info.param)->identificador) + "_" + std::get<1>(info.param).nome;
  }
};

// A decodificação com a procura numa passagem, sobre um texto já válido, acha
// o mesmo caractere sem equivalente, no mesmo lugar, que a procura sozinha.
inline void esperar_mesma_procura(const pagina_codigo::texto_conferido& junto,
                                  const std::optional<pagina_codigo::sem_equivalente>& sozinha) {
  EXPECT_FALSE(junto.decodificacao.erro.has_value());
  EXPECT_EQ(junto.faltante.has_value(), sozinha.has_value());
  if (sozinha && junto.faltante) {
    EXPECT_EQ(junto.faltante->deslocamento, sozinha->deslocamento);
    EXPECT_EQ(junto.faltante->ponto_codigo, sozinha->ponto_codigo);
  }
}
