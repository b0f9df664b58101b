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
        static_cast<std::size_t>(std::min<std::uint64_t>(n - cheio, aberto_.tamanho + 1 - lidos_));
    std::size_t lidos = 0;
    if (const auto ec = sistema::ler(arquivo_, dados + cheio, pedido, lidos)) {
      recusar(caminho_, operacao::ler_arquivo, ec);
    }
    cheio += lidos;
    lidos_ += lidos;
    if (lidos_ > aberto_.tamanho) mudou();
    fim_ = lidos == 0 || (lidos < pedido && lidos_ == aberto_.tamanho);
    if (fim_) conferir_fim();
  }
  return cheio;
}

std::size_t leitura::reler(std::uint64_t deslocamento, char* dados, std::size_t n) {
  std::size_t lidos = 0;
  if (const auto ec = sistema::ler_em(arquivo_, deslocamento, dados, n, lidos)) {
    recusar(caminho_, operacao::ler_arquivo, ec);
  }
  return lidos;
}

void leitura::conferir_fim() {
  if (lidos_ != aberto_.tamanho) mudou();
  // Lido o tamanho da abertura, o arquivo pode ainda ter mudado: crescido
  // depois do último byte, ou reescrito no lugar com o mesmo tamanho, e
  // então o texto lido começa numa versão e acaba noutra. As datas dizem o
  // segundo caso, até a resolução do sistema de arquivos: numa de 2 s (FAT),
  // uma reescrita com o mesmo tamanho dentro da mesma janela não se vê.
  sistema::estado_arquivo agora;
  if (const auto ec = sistema::examinar(arquivo_, agora)) {
    recusar(caminho_, operacao::ler_arquivo, ec);
  }
  using enum erro_mudou_na_leitura::mudanca;
  if (agora.tamanho != aberto_.tamanho) throw falha(caminho_, erro_mudou_na_leitura{tamanho});
  if (agora.modificado != aberto_.modificado || agora.mudado != aberto_.mudado) {
    throw falha(caminho_, erro_mudou_na_leitura{datas});
  }
}

void leitura::mudou() {
  sistema::estado_arquivo depois;
  const bool mesmo_tamanho =
      !sistema::examinar(arquivo_, depois) && depois.tamanho == aberto_.tamanho;
  using enum erro_mudou_na_leitura::mudanca;
  throw falha(caminho_, erro_mudou_na_leitura{mesmo_tamanho ? tamanho_informado_falso : tamanho});
}

}  // namespace entradas
