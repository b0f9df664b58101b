// Os testes dos laços em blocos rodam com cada implementação que o
// processador tem (a portátil sempre), e cada resultado leva o nome dela.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "texto/blocos/implementacao.hpp"

inline auto cada_implementacao() { return testing::ValuesIn(implementacao::disponiveis()); }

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
