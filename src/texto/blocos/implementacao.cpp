/*
 * Builds, once per process, the list of implementations this processor can run, and picks one from
 * it. The order of insertion matters, because with no request the last entry wins. A request is
 * matched against the same list, so an implementation left out of it is never returned.
 */
#include "texto/blocos/implementacao.hpp"

#include <string>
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
  // Always present, so the list is never empty and back() in escolher is valid.
  std::vector<const funcoes*> lista{&portatil};
#ifdef UTF8_PARA_ANSI_VETORES
  // O que o processador tem, e o sistema salva nas trocas de contexto
  // (__builtin_cpu_supports confere as duas coisas).
  __builtin_cpu_init();
  lista.push_back(&sse2);
  const bool tem_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  if (tem_avx2) lista.push_back(&avx2);
  // Requiring tem_avx2 too means avx512 is listed only after avx2.
  if (tem_avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")) {
    lista.push_back(&avx512);
  }
#endif
  return lista;
}

}  // namespace

const std::vector<const funcoes*>& disponiveis() {
  static const std::vector<const funcoes*> lista = montar();
  return lista;
}

const funcoes& escolher(const char* pedida) {
  if (pedida == nullptr || *pedida == '\0') return *disponiveis().back();
  for (const funcoes* f : disponiveis()) {
    // The string_view makes this compare characters, not pointers; case counts.
    if (std::string_view(f->identificador) == pedida) return *f;
  }
  const std::string nome(pedida);
  // Nothing matched: "avx512" left out of the list throws the first message, "AVX2" in capitals
  // the second.
  for (const std::string_view conhecida : {"portatil", "sse2", "avx2", "avx512"}) {
    if (nome == conhecida) {
      throw pedido_invalido("o processador não tem a implementação " + nome + " pedida em " +
                            variavel_ambiente);
    }
  }
  throw pedido_invalido("implementação desconhecida em " + std::string(variavel_ambiente) + ": " +
                        nome + " (portatil, sse2, avx2 ou avx512)");
}

}  // namespace implementacao
