// O codificador com uma tabela feita no teste, e a conversão de um texto
// inteiro numa área do tamanho dele: o que os testes e os alvos de fuzzing
// pedem ao codificador.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/pagina_codigo.hpp"

// O codificador de uma tabela de um ou de dois bytes feita no teste, com os
// laços `laco`; a tabela tem de viver mais que ele.
template <class Tabela>
pagina_codigo::codificador com_tabela(const Tabela& t, const implementacao::funcoes& laco) {
  using forma = std::conditional_t<std::is_same_v<Tabela, pagina_codigo::tabela>,
                                   pagina_codigo::codificador::um_byte,
                                   pagina_codigo::codificador::dois_bytes>;
  return pagina_codigo::codificador(0, forma{{std::shared_ptr<const Tabela>(), &t}}, laco);
}

// Os bytes de um texto já conferido, codificado inteiro numa área do
// tamanho dele.
inline std::string codificar(const pagina_codigo::codificador& c, std::string_view texto) {
  const area_conversao area(area_conversao::capacidade_para(texto.size()));
  const std::size_t n = c.codificar(texto, area);
  return std::string(reinterpret_cast<const char*>(area.saida()), n);
}

// A conversão de um pedaço inteiro, no próprio lugar, numa área do tamanho
// dele; `bytes` recebe o que foi gravado.
inline pagina_codigo::conversao converter(const pagina_codigo::codificador& c, std::string& pedaco,
                                          std::string& bytes) {
  const area_conversao area(area_conversao::capacidade_para(pedaco.size()));
  const pagina_codigo::conversao r = c.converter(pedaco.data(), pedaco.size(), area);
  bytes.assign(reinterpret_cast<const char*>(area.saida()), r.escritos);
  return r;
}
