// A tabela da dobra de caixa simples do Unicode, gerada a partir do
// CaseFolding.txt por ferramentas/gerar_dobra_caixa.py
// (dobra_caixa_tabela.cpp, nesta pasta).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace nomes {

// Os códigos inicio, inicio + passo, ..., fim dobram cada um para ele mais
// `distancia`; os que ficam entre eles (passo 2) não dobram.
struct faixa_dobra {
  char32_t inicio;
  char32_t fim;
  std::uint8_t passo;  // 1 ou 2
  std::int32_t distancia;
};

// As faixas em ordem crescente, sem sobreposição.
extern const std::span<const faixa_dobra> faixas_dobra;

// A versão do Unicode de que a tabela veio.
extern const std::string_view versao_unicode_dobra;

}  // namespace nomes
