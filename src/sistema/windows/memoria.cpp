#include <windows.h>

#include <cstdlib>

#include "sistema/memoria.hpp"

namespace {

// Acima disto o bloco vem direto do VirtualAlloc: páginas que só ganham
// memória quando tocadas e que voltam inteiras ao sistema no fim do arquivo,
// sem fragmentar o heap de um arquivo para o outro.
constexpr std::size_t limite_heap = std::size_t{2} << 20;

bool grande(std::size_t capacidade) { return capacidade >= limite_heap; }

}  // namespace

std::optional<bloco_memoria> bloco_memoria::reservar(std::size_t capacidade) {
  bloco_memoria b;
  if (capacidade == 0) capacidade = 1;
  void* m = grande(capacidade)
                ? VirtualAlloc(nullptr, capacidade, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                : std::malloc(capacidade);
  if (m == nullptr) return std::nullopt;
  b.dados_ = static_cast<char*>(m);
  b.capacidade_ = capacidade;
  return b;
}

bloco_memoria::~bloco_memoria() {
  if (dados_ == nullptr) return;
  if (grande(capacidade_)) {
    VirtualFree(dados_, 0, MEM_RELEASE);
  } else {
    std::free(dados_);
  }
}
