// A leitura de uma entrada aberta, do começo ao fim, em partes, com o exame
// da abertura conferido: uma recusa do sistema e um arquivo que muda enquanto
// é lido são falhas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "sistema/arquivos.hpp"

namespace entradas {

// O arquivo regular `a` (aberto de `caminho`, que as falhas nomeiam, e
// examinado ao ser aberto em `aberto`), lido do começo ao fim em partes, e
// fechado com a leitura, também numa falha. Um arquivo que muda enquanto é
// lido é uma falha: a leitura nunca vai além de um byte depois do tamanho da
// abertura, e, lido o último byte, o arquivo é examinado outra vez: outro
// tamanho, outra data de modificação ou de mudança (um arquivo reescrito no
// lugar com o mesmo tamanho) são uma mudança.
class leitura {
 public:
  leitura(std::filesystem::path caminho, sistema::arquivo a, const sistema::estado_arquivo& aberto)
      : caminho_(std::move(caminho)), arquivo_(std::move(a)), aberto_(aberto) {}

  const std::filesystem::path& caminho() const { return caminho_; }

  // Lê até encher dados[0, n) ou chegar ao fim do arquivo; diz quantos bytes
  // leu (menos que n só no fim). O fim só vem com o arquivo como estava na
  // abertura.
  std::size_t encher(char* dados, std::size_t n);
  bool no_fim() const { return fim_; }

  // Lê de novo, a partir do byte `deslocamento`, até n bytes; 0 no fim. Só
  // depois de lido o arquivo até o fim (no Windows, a posição da leitura
  // muda).
  std::size_t reler(std::uint64_t deslocamento, char* dados, std::size_t n);

 private:
  void conferir_fim();
  [[noreturn]] void mudou();

  std::filesystem::path caminho_;
  sistema::arquivo arquivo_;
  sistema::estado_arquivo aberto_;
  std::uint64_t lidos_ = 0;
  bool fim_ = false;
};

}  // namespace entradas
