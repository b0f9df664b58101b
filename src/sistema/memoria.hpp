// O bloco de memória que recebe um arquivo inteiro. É a única alocação grande
// do programa; cada sistema a faz do jeito que lhe custa menos.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

class bloco_memoria {
 public:
  bloco_memoria() = default;
  bloco_memoria(bloco_memoria&& outro) noexcept
      : dados_(std::exchange(outro.dados_, nullptr)),
        capacidade_(std::exchange(outro.capacidade_, 0)) {}
  bloco_memoria& operator=(bloco_memoria&& outro) noexcept {
    std::swap(dados_, outro.dados_);
    std::swap(capacidade_, outro.capacidade_);
    return *this;
  }
  bloco_memoria(const bloco_memoria&) = delete;
  bloco_memoria& operator=(const bloco_memoria&) = delete;
  ~bloco_memoria();

  // Um bloco de pelo menos `capacidade` bytes, não inicializados; nada se
  // falta memória.
  static std::optional<bloco_memoria> reservar(std::size_t capacidade);

  char* dados() const { return dados_; }

 private:
  char* dados_ = nullptr;
  std::size_t capacidade_ = 0;
};
