#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "sistema/memoria.hpp"

namespace {

// Acima disto o bloco vem direto do núcleo, alinhado a 2 MiB e marcado para
// páginas enormes: tocar pela primeira vez centenas de MiB em páginas de 4 KiB
// custa mais que ler o arquivo.
constexpr std::size_t pagina_enorme = std::size_t{2} << 20;

bool grande(std::size_t capacidade) { return capacidade >= pagina_enorme; }

std::size_t arredondar(std::size_t n) { return (n + pagina_enorme - 1) & ~(pagina_enorme - 1); }

}  // namespace

std::optional<bloco_memoria> bloco_memoria::reservar(std::size_t capacidade) {
  bloco_memoria b;
  if (capacidade == 0) capacidade = 1;
  if (!grande(capacidade)) {
    b.dados_ = static_cast<char*>(std::malloc(capacidade));
    if (b.dados_ == nullptr) return std::nullopt;
    b.capacidade_ = capacidade;
    return b;
  }
  if (capacidade > SIZE_MAX - 2 * pagina_enorme) return std::nullopt;
  const std::size_t util = arredondar(capacidade);
  const std::size_t reservado = util + pagina_enorme;
  void* m = mmap(nullptr, reservado, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return std::nullopt;
  // Devolve as sobras antes e depois do trecho alinhado.
  const auto base = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t alinhado = (base + pagina_enorme - 1) & ~(std::uintptr_t{pagina_enorme} - 1);
  if (alinhado > base) munmap(m, alinhado - base);
  const std::uintptr_t fim = base + reservado;
  if (fim > alinhado + util)
    munmap(reinterpret_cast<void*>(alinhado + util), fim - alinhado - util);
  madvise(reinterpret_cast<void*>(alinhado), util, MADV_HUGEPAGE);
  b.dados_ = reinterpret_cast<char*>(alinhado);
  b.capacidade_ = util;
  return b;
}

bloco_memoria::~bloco_memoria() {
  if (dados_ == nullptr) return;
  if (grande(capacidade_)) {
    munmap(dados_, capacidade_);
  } else {
    std::free(dados_);
  }
}
