// A condição de um alvo de fuzzing: quando falha, diz o arquivo e a linha
// antes de parar, para que o achado aponte a garantia quebrada.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void exigir_em(bool condicao, const char* arquivo, int linha) {
  if (condicao) return;
  std::fprintf(stderr, "condição falhou: %s:%d\n", arquivo, linha);
  std::abort();
}

}  // namespace fuzz

#define exigir(condicao) ::fuzz::exigir_em((condicao), __FILE__, __LINE__)
