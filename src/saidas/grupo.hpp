// As saídas convertidas que esperam o nome, em grupo: cada uma começou a ir
// para o dispositivo ao ser escrita inteira, e o grupo as descarrega,
// nomeia e relata de uma vez, na ordem em que chegaram. Uma queda de energia
// em qualquer instante deixa em cada nome de saída o arquivo antigo inteiro,
// o novo inteiro ou nada; depois de terminar(), tudo está no dispositivo.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "saidas/pasta_saida.hpp"
#include "saidas/temporario.hpp"
#include "tamanhos.hpp"

namespace saidas {

class grupo {
 public:
  // Quantos bytes de um grupo esperam o nome ao mesmo tempo.
  static constexpr std::uint64_t maximo_bytes = tamanhos::grupo_bytes;

  // A entrada a partir da qual a conversão é longa: as saídas que esperam o
  // nome não esperam por ela.
  static constexpr std::uint64_t entrada_grande = std::uint64_t{16} << 20;

  // `destino` deve viver tanto quanto o grupo. Um grupo tem até
  // tamanhos::grupo_saidas temporários abertos, ou menos, se o limite de
  // arquivos abertos do processo não deixa.
  explicit grupo(pasta& destino);
  grupo(const grupo&) = delete;
  grupo& operator=(const grupo&) = delete;

  // A saída escrita inteira no temporário, com a linha que a relata depois
  // de nomeada. Um grupo cheio é concluído agora; um temporário com nome
  // (onde o sistema não tem arquivos sem nome) forma um grupo sozinho, e
  // nunca dois são vigiados ao mesmo tempo. A primeira da execução também
  // vai sozinha.
  void acrescentar(std::unique_ptr<temporario> t, std::string linha);

  // Antes de converter uma entrada de `tamanho` bytes: se é grande, as
  // saídas que esperam são concluídas antes, e uma interrupção no meio dela
  // não as leva.
  void antes_de_converter(std::uint64_t tamanho) {
    if (tamanho >= entrada_grande) concluir();
  }

  // O conteúdo de cada temporário vai para o dispositivo; então, na ordem,
  // cada um recebe o nome pela regra da pasta (pasta::manter), e a sua linha
  // entra no lote no mesmo passo (console::linha_saida): uma interrupção
  // acha as duas coisas feitas, ou nenhuma. Os nomes vão para o dispositivo
  // com o grupo seguinte, ou em terminar(). A falha de uma saída descarta ela
  // e as que vêm depois, como se a execução tivesse parado nela: as
  // anteriores já estão nomeadas e relatadas.
  void concluir();

  // O fim da execução, antes da mensagem de fecho: o último grupo, e os nomes
  // da pasta no dispositivo.
  void terminar();

 private:
  struct pendente {
    std::unique_ptr<temporario> t;
    std::string linha;
  };
  // O grupo em escrita passa a descarregar-se, e o que se descarregava
  // recebe os nomes.
  void avancar();
  void nomear(std::vector<pendente>& grupo, std::future<std::error_code>& descarga);

  pasta& destino_;
  std::size_t maximo_temporarios_;
  std::vector<pendente> pendentes_;      // em escrita
  std::vector<pendente> descarregando_;  // fechado, a caminho do dispositivo
  std::uint64_t bytes_ = 0;
  bool primeira_ = true;
  bool parado_ = false;  // uma saída falhou na vez do seu nome
  // Destruído antes dos grupos: espera o descarregamento que ainda corre.
  std::future<std::error_code> descarga_;
};

}  // namespace saidas
