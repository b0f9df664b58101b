// O que a conversão para a página de código ANSI diz de um texto: o primeiro
// caractere sem equivalente exato, e o resultado da conversão de um pedaço.
// Só equivalentes exatos, nada aproximado, nenhum caractere padrão.
#pragma once

#include <cstddef>
#include <optional>

#include "texto/utf8.hpp"

namespace pagina_codigo {

struct sem_equivalente {
  std::size_t deslocamento;  // em bytes, no texto UTF-8 normalizado
  char32_t ponto_codigo;
};

// Um texto lido, decodificado no lugar e conferido contra a página de código.
struct texto_conferido {
  utf8::resultado_decodificacao decodificacao;
  // O primeiro caractere do texto normalizado sem equivalente (deslocamento
  // nele); vazio se todos têm, e também com um erro de UTF-8, que vale mais
  // que ele mesmo depois dele.
  std::optional<sem_equivalente> faltante;
};

// A conversão de um pedaço: o que a decodificação e a procura acharam, quanto
// do pedaço foi lido (ele todo, ou até o erro de UTF-8) e quantos bytes da
// página foram gravados na área de saída (nenhum numa falha).
struct conversao : texto_conferido {
  std::size_t lidos = 0;
  std::size_t escritos = 0;
};

}  // namespace pagina_codigo
