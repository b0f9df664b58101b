// As recusas do sistema como falhas: o passo, o caminho e o código, escritos
// uma vez para todo o programa.
#pragma once

#include <filesystem>
#include <system_error>

#include "mensagens/falha.hpp"

[[noreturn]] inline void recusar(const std::filesystem::path& caminho, operacao passo,
                                 std::error_code codigo) {
  throw falha(caminho, erro_sistema{passo, codigo});
}

[[noreturn]] inline void recusar(const std::filesystem::path& caminho, operacao passo,
                                 std::errc motivo) {
  recusar(caminho, passo, std::make_error_code(motivo));
}
