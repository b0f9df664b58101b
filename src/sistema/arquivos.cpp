// O que os dois sistemas compartilham sobre as primitivas: o arquivo que
// fecha sozinho e a escrita de todos os bytes.
#include "sistema/arquivos.hpp"

namespace sistema {

std::error_code arquivo::fechar() noexcept {
  if (!aberto()) return {};
  return sistema::fechar(std::exchange(h_, nenhum));
}

std::error_code escrever_tudo(arquivo::nativo h, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    std::size_t escritos = 0;
    if (const auto ec = escrever(h, bytes.data(), bytes.size(), escritos)) return ec;
    bytes.remove_prefix(escritos);
  }
  return {};
}

}  // namespace sistema
