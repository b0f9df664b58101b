// Cada procura é uma busca binária numa tabela gerada
// (decomposicao_tabela.cpp).
#include "texto/decomposicao.hpp"

#include <algorithm>

#include "texto/decomposicao_tabela.hpp"

namespace decomposicao {

char32_t base_1252(char32_t caractere) {
  // lower_bound stops at the first entry not below the character, possibly a larger one, so only
  // equality yields a base.
  const auto achada =
      std::lower_bound(bases_1252.begin(), bases_1252.end(), caractere,
                       [](const base_decomposicao& b, char32_t c) { return b.caractere < c; });
  return achada != bases_1252.end() && achada->caractere == caractere ? achada->base : 0;
}

char32_t composta(char32_t letra, char32_t marca) {
  // Pairs compare by letter, then mark, which is the order the table must keep.
  const auto achada = std::lower_bound(
      composicoes_canonicas.begin(), composicoes_canonicas.end(), std::pair{letra, marca},
      [](const composicao& c, const std::pair<char32_t, char32_t>& p) {
        return std::pair{c.letra, c.marca} < p;
      });
  if (achada == composicoes_canonicas.end()) return 0;
  return achada->letra == letra && achada->marca == marca ? achada->composta : 0;
}

bool marca_combinante(char32_t caractere) {
  // Finds the first range starting after the character, so only the one before can hold it. With
  // ranges 10-20 and 30-40, 25 is checked against 20 and fails; 5 gives begin(), which has no
  // previous range to read.
  const auto depois = std::upper_bound(faixas_marcas.begin(), faixas_marcas.end(), caractere,
                                       [](char32_t c, const faixa_marcas& f) { return c < f.de; });
  return depois != faixas_marcas.begin() && caractere <= (depois - 1)->ate;
}

}  // namespace decomposicao
