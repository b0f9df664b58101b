// As tabelas das sugestões de troca, geradas a partir do UnicodeData.txt
// por ferramentas/gerar_decomposicao.py (decomposicao_tabela.cpp, nesta
// pasta).
#pragma once

#include <span>
#include <string_view>

namespace decomposicao {

// Um caractere que a windows-1252 não tem, e a base da sua decomposição que
// ela tem.
struct base_decomposicao {
  char32_t caractere;
  char32_t base;
};

// Uma letra e uma marca combinante, e a forma composta das duas.
struct composicao {
  char32_t letra;
  char32_t marca;
  char32_t composta;
};

struct faixa_marcas {
  char32_t de, ate;
};

// Em ordem do caractere.
extern const std::span<const base_decomposicao> bases_1252;
// Em ordem da letra e da marca.
extern const std::span<const composicao> composicoes_canonicas;
// Em ordem, sem sobreposição.
extern const std::span<const faixa_marcas> faixas_marcas;

// A versão do Unicode de que as tabelas vieram.
extern const std::string_view versao_unicode_decomposicao;

}  // namespace decomposicao
