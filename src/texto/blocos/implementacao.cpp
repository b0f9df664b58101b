#include "texto/blocos/implementacao.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace implementacao {

// Cada uma no seu arquivo, compilado com as suas instruções.
extern const funcoes portatil;
#ifdef UTF8_PARA_ANSI_VETORES
extern const funcoes sse2;
extern const funcoes avx2;
extern const funcoes avx512;
#endif

namespace {

std::vector<const funcoes*> montar() {
  std::vector<const funcoes*> lista{&portatil};
#ifdef UTF8_PARA_ANSI_VETORES
  // O que o processador tem, e o sistema salva nas trocas de contexto
  // (__builtin_cpu_supports confere as duas coisas).
  __builtin_cpu_init();
  lista.push_back(&sse2);
  const bool tem_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  if (tem_avx2) lista.push_back(&avx2);
  if (tem_avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")) {
    lista.push_back(&avx512);
  }
#endif
  return lista;
}

const funcoes* em_uso = nullptr;

}  // namespace

const std::vector<const funcoes*>& disponiveis() {
  static const std::vector<const funcoes*> lista = montar();
  return lista;
}

// A escolhida na partida: a melhor que o processador tem ou, numa compilação
// de teste com IMPLEMENTACAO, aquela, para a execução inteira (sem ela no
// processador, o programa para em vez de passar calado para outra).
const funcoes& escolhida() {
#ifdef UTF8_PARA_ANSI_IMPLEMENTACAO
  for (const funcoes* f : disponiveis()) {
    if (std::string_view(f->identificador) == UTF8_PARA_ANSI_IMPLEMENTACAO) return *f;
  }
  std::fputs("utf8_para_ansi: o processador não tem a implementação " UTF8_PARA_ANSI_IMPLEMENTACAO
             " pedida na compilação\n",
             stderr);
  std::abort();
#else
  return *disponiveis().back();
#endif
}

const funcoes& atual() {
  if (em_uso == nullptr) em_uso = &escolhida();
  return *em_uso;
}

void usar(const funcoes& f) { em_uso = &f; }

}  // namespace implementacao
