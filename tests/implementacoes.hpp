// Os testes dos laços em blocos rodam com cada implementação que o
// processador tem (a portátil sempre): a implementação é o parâmetro do
// teste, e o codificador é construído com ela. Cada resultado leva o nome
// dela, e cada parâmetro se imprime pelo nome.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "conversao_de_teste.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/pagina_codigo.hpp"

namespace implementacao {

// Um parâmetro de teste se imprime pelo identificador da implementação, não
// como um ponteiro.
inline void PrintTo(const funcoes* f, std::ostream* os) { *os << f->identificador; }

}  // namespace implementacao

inline auto cada_implementacao() { return testing::ValuesIn(implementacao::disponiveis()); }

// A portátil, a referência com que as outras são comparadas.
inline const implementacao::funcoes& portatil() { return *implementacao::disponiveis().front(); }

// Só a implementação `identificador`, se o processador a tem: os casos que
// dependem da largura do bloco dela.
inline auto so_implementacao(std::string_view identificador) {
  std::vector<const implementacao::funcoes*> r;
  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    if (identificador == f->identificador) r.push_back(f);
  }
  return testing::ValuesIn(r);
}

// O parâmetro do teste é a implementação (e o caso de uma tabela, se `Caso`
// não é nada); codificador() é o do programa, windows-1252, com ela.
template <class Caso = void>
class com_implementacao
    : public testing::TestWithParam<std::tuple<const implementacao::funcoes*, Caso>> {
 protected:
  const implementacao::funcoes& laco() const { return *std::get<0>(this->GetParam()); }
  const Caso& caso() const { return std::get<1>(this->GetParam()); }
  const pagina_codigo::codificador& codificador() const { return codificador_; }

 private:
  pagina_codigo::codificador codificador_ = pagina_codigo::codificador_ansi(laco());
};

template <>
class com_implementacao<void> : public testing::TestWithParam<const implementacao::funcoes*> {
 protected:
  const implementacao::funcoes& laco() const { return *GetParam(); }
  const pagina_codigo::codificador& codificador() const { return codificador_; }

 private:
  pagina_codigo::codificador codificador_ = pagina_codigo::codificador_ansi(laco());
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
