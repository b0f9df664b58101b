// O que os dois sistemas compartilham sobre as primitivas: o arquivo que
// fecha sozinho, e ler um arquivo do começo ao fim, em partes, com o tamanho
// da abertura conferido.
#include "sistema/arquivos.hpp"

#include <algorithm>

#include "mensagens/falha.hpp"
#include "mensagens/recusa.hpp"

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

std::size_t leitura::encher(char* dados, std::size_t n) {
  // Um byte além do tamanho da abertura revela, sem outra leitura, que o
  // arquivo cresceu; uma leitura curta que chega a esse tamanho é o fim, sem
  // mais uma chamada só para ouvir zero.
  std::size_t cheio = 0;
  while (cheio < n && !fim_) {
    const std::size_t pedido =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - cheio, tamanho_ + 1 - lidos_));
    std::size_t lidos = 0;
    if (const auto ec = ler(arquivo_, dados + cheio, pedido, lidos)) {
      recusar(caminho_, operacao::ler_arquivo, ec);
    }
    cheio += lidos;
    lidos_ += lidos;
    if (lidos_ > tamanho_) mudou();
    fim_ = lidos == 0 || (lidos < pedido && lidos_ == tamanho_);
  }
  if (fim_ && lidos_ != tamanho_) mudou();
  return cheio;
}

std::size_t leitura::reler(std::uint64_t deslocamento, char* dados, std::size_t n) {
  std::size_t lidos = 0;
  if (const auto ec = ler_em(arquivo_, deslocamento, dados, n, lidos)) {
    recusar(caminho_, operacao::ler_arquivo, ec);
  }
  return lidos;
}

void leitura::mudou() {
  estado_arquivo depois;
  const bool mesmo_tamanho = !examinar(arquivo_, depois) && depois.tamanho == tamanho_;
  throw falha(caminho_, erro_mudou_na_leitura{mesmo_tamanho});
}

}  // namespace sistema
