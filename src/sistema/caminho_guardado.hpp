// O caminho do temporário que uma interrupção remove, guardado para o
// tratador numa página só dele, protegida contra escrita enquanto o programa
// roda: um estouro de outro buffer não o alcança. Os temporários de uma
// execução só diferem no fim (o número ao acaso e a extensão): o começo,
// guardado uma vez, fica protegido; o fim de cada um vai para a cauda, sem
// uma troca de proteção por arquivo.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tamanhos.hpp"

namespace sistema {

class caminho_guardado {
 public:
  // Uma unidade de um caminho na forma do sistema (caminho_sistema, em arquivos.hpp).
  using unidade = std::filesystem::path::value_type;
  // O fim que muda de um temporário a outro: o número ao acaso (16) e a
  // extensão (4).
  static constexpr std::size_t tamanho_cauda = 16 + 4;

  // Guarda o caminho; falso se ele não cabe em tamanhos::caminho_temporario
  // unidades ou se o sistema recusa a página ou a proteção.
  [[nodiscard]] bool guardar(std::basic_string_view<unidade> caminho) noexcept;

  // Do tratador de uma interrupção, só com cópias de memória: o caminho
  // guardado, terminado em zero, em `destino`; falso se nada foi guardado.
  bool copiar(unidade (&destino)[tamanhos::caminho_temporario]) const noexcept;

 private:
  unidade* pagina_ = nullptr;
  std::size_t tamanho_ = 0;
  unidade cauda_[tamanho_cauda] = {};
};

}  // namespace sistema
