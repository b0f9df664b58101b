// As codificações erradas mais comuns, e o arquivo cortado no meio de um
// caractere, reconhecidos nos bytes de um arquivo que não é UTF-8 válido,
// para que o diagnóstico diga ao usuário o que fazer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mensagens/falha.hpp"

namespace dicas {

enum class codificacao {
  utf16_le_com_bom,  // começa com FF FE
  utf16_be_com_bom,  // começa com FE FF
  utf16_le,          // sem marca, um 00 depois de cada byte de texto
  utf16_be,          // sem marca, um 00 antes de cada byte de texto
  pagina_ansi,       // os bytes recusados são letras da página de código ANSI
  cortado_no_fim,    // um texto UTF-8 que acaba no meio de um caractere
};

struct dica {
  codificacao qual;
  // Só em pagina_ansi: os bytes recusados (com o que completa o último
  // caractere, numa página de dois bytes) e as letras que eles são nela.
  std::string bytes;
  std::string letras;
  unsigned pagina = 0;
};

// UTF-16, pela marca de ordem de bytes ou pelos 00 alternados no começo.
std::optional<codificacao> parece_utf16(std::string_view inicio);

// A dica para um arquivo que não é UTF-8 válido, se os bytes mostram uma.
std::optional<dica> para_utf8_invalido(const erro_utf8& erro);

}  // namespace dicas
