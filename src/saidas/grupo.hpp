// As saídas convertidas que esperam o nome, em grupo: cada uma começou a ir
// para o dispositivo ao ser escrita inteira, e o grupo as descarrega,
// nomeia e relata de uma vez, na ordem em que chegaram. Uma queda de energia
// em qualquer instante deixa em cada nome de saída o arquivo antigo inteiro,
// o novo inteiro ou nada; depois de concluir(), tudo está no dispositivo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "saidas/pasta_saida.hpp"
#include "saidas/temporario.hpp"

namespace saidas {

class grupo {
 public:
  // Os limites de um grupo: quantos temporários abertos e quantos bytes
  // esperam o nome ao mesmo tempo.
  static constexpr std::size_t maximo_temporarios = 64;
  static constexpr std::uint64_t maximo_bytes = std::uint64_t{64} << 20;

  // `destino` deve viver tanto quanto o grupo.
  explicit grupo(pasta& destino) : destino_(destino) {}
  grupo(const grupo&) = delete;
  grupo& operator=(const grupo&) = delete;

  // A saída escrita inteira no temporário, com a linha que a relata depois
  // de nomeada. Um grupo cheio é concluído agora; um temporário com nome
  // (onde o sistema não tem arquivos sem nome) forma um grupo sozinho, e
  // nunca dois são vigiados ao mesmo tempo. A primeira da execução também
  // vai sozinha.
  void acrescentar(std::unique_ptr<temporario> t, std::string linha);

  // Cada temporário descarregado, recebe o nome pela regra da pasta
  // (pasta::manter) e tem a sua linha escrita, na ordem; por fim, os nomes
  // da pasta vão para o dispositivo. A falha de uma saída descarta ela e as
  // que vêm depois, como se a execução tivesse parado nela: as anteriores já
  // estão nomeadas e relatadas.
  void concluir();

 private:
  struct pendente {
    std::unique_ptr<temporario> t;
    std::string linha;
  };
  pasta& destino_;
  std::vector<pendente> pendentes_;
  std::uint64_t bytes_ = 0;
  bool primeira_ = true;
};

}  // namespace saidas
