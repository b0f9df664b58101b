#include "entradas/leitura.hpp"

#include <algorithm>

#include "mensagens/falha.hpp"
#include "mensagens/recusa.hpp"

namespace entradas {

std::size_t leitura::encher(char* dados, std::size_t n) {
  // Um byte além do tamanho da abertura revela, sem outra leitura, que o
  // arquivo cresceu; uma leitura curta que chega a esse tamanho é o fim, sem
  // mais uma chamada só para ouvir zero.
  std::size_t cheio = 0;
  while (cheio < n && !fim_) {
    const std::size_t pedido =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - cheio, tamanho_ + 1 - lidos_));
    std::size_t lidos = 0;
    if (const auto ec = sistema::ler(arquivo_, dados + cheio, pedido, lidos)) {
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
  if (const auto ec = sistema::ler_em(arquivo_, deslocamento, dados, n, lidos)) {
    recusar(caminho_, operacao::ler_arquivo, ec);
  }
  return lidos;
}

void leitura::mudou() {
  sistema::estado_arquivo depois;
  const bool mesmo_tamanho = !sistema::examinar(arquivo_, depois) && depois.tamanho == tamanho_;
  throw falha(caminho_, erro_mudou_na_leitura{mesmo_tamanho});
}

}  // namespace entradas
