// A leitura de uma entrada aberta, do começo ao fim, em partes, com o tamanho
// da abertura conferido: uma recusa do sistema e um arquivo que muda enquanto
// é lido são falhas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "sistema/arquivos.hpp"

namespace entradas {

// O arquivo regular `a` (aberto de `caminho`, que as falhas nomeiam, com
// `tamanho` bytes ao ser aberto), lido do começo ao fim em partes, e fechado
// com a leitura, também numa falha. Um arquivo que muda de tamanho enquanto é
// lido é uma falha: a leitura nunca vai além de um byte depois desse
// tamanho.
class leitura {
 public:
  leitura(std::filesystem::path caminho, sistema::arquivo a, std::uint64_t tamanho)
      : caminho_(std::move(caminho)), arquivo_(std::move(a)), tamanho_(tamanho) {}

  const std::filesystem::path& caminho() const { return caminho_; }

  // Lê até encher dados[0, n) ou chegar ao fim do arquivo; diz quantos bytes
  // leu (menos que n só no fim).
  std::size_t encher(char* dados, std::size_t n);
  bool no_fim() const { return fim_; }

  // Lê de novo, a partir do byte `deslocamento`, até n bytes; 0 no fim. Só
  // depois de lido o arquivo até o fim (no Windows, a posição da leitura
  // muda).
  std::size_t reler(std::uint64_t deslocamento, char* dados, std::size_t n);

 private:
  [[noreturn]] void mudou();

  std::filesystem::path caminho_;
  sistema::arquivo arquivo_;
  std::uint64_t tamanho_;
  std::uint64_t lidos_ = 0;
  bool fim_ = false;
};

}  // namespace entradas
