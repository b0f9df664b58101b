#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "sistema/caminho_guardado.hpp"
#include "sistema/interrupcao.hpp"
#include "sistema/paginas.hpp"
#include "sistema/posix/repeticao.hpp"

namespace sistema::interrupcao {

namespace {

// Os sinais que encerram o programa e podem ser tratados, as quedas
// incluídas. O SIGPIPE fica com a saída padrão (uma escrita sem leitor é uma
// falha com diagnóstico) e o SIGXFSZ é ignorado (ver instalar). SIGPWR e
// SIGSTKFLT, só onde o sistema os tem (o Linux).
// clang-format off
constexpr int sinais[] = {
    SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
    SIGXCPU, SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
    SIGABRT, SIGTRAP,   SIGSYS,  SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// clang-format on

caminho_guardado guardado;
volatile sig_atomic_t ativo = 0;

// Os sinais que um passo indivisível adia: os tratados, menos as quedas (um
// sinal de queda bloqueado encerraria o programa sem tratador). Montado em
// instalar(); vazio antes, quando não há tratador a adiar.
sigset_t adiaveis;

// A função de quem está em cima (as linhas que esperavam no lote).
std::atomic<funcao_interrupcao> registrada{nullptr};
static_assert(std::atomic<funcao_interrupcao>::is_always_lock_free);

// Remove o temporário vivo, pelo caminho copiado na pilha do tratador.
void remover_temporario() {
  char completo[tamanhos::caminho_temporario];
  if (guardado.copiar(completo)) {
    repetir_se_interrompida([&completo] { return ::unlink(completo); });
  }
}

// As escritas das linhas de progresso em curso (adiamento) e o sinal que
// chegou durante uma delas.
std::atomic<int> adiando{0};
std::atomic<int> adiado{0};
static_assert(std::atomic<int>::is_always_lock_free);

// As quedas: o programa não pode continuar depois delas, nem por um
// instante.
bool sincrono(int sinal) {
  return sinal == SIGSEGV || sinal == SIGBUS || sinal == SIGFPE || sinal == SIGILL ||
         sinal == SIGTRAP || sinal == SIGSYS || sinal == SIGABRT;
}

// Remove o temporário vivo, escreve as linhas que esperavam e encerra como o
// sinal encerraria: a ação padrão, o sinal desbloqueado e enviado de novo.
// Só chamadas que um tratador de sinal pode fazer.
void encerrar(int sinal) {
  if (ativo) remover_temporario();
  if (const funcao_interrupcao funcao = registrada.load()) funcao();
  struct sigaction padrao {};
  padrao.sa_handler = SIG_DFL;
  sigemptyset(&padrao.sa_mask);
  ::sigaction(sinal, &padrao, nullptr);
  sigset_t este;
  sigemptyset(&este);
  sigaddset(&este, sinal);
  ::pthread_sigmask(SIG_UNBLOCK, &este, nullptr);
  ::raise(sinal);
}

extern "C" void tratador(int sinal) {
  // No meio de uma escrita de linhas: só anota. A escrita volta (cortada,
  // se o sinal a interrompeu), a contagem do que saiu é acertada, e o
  // adiamento atende o sinal ao sair de cena.
  if (adiando && !sincrono(sinal)) {
    adiado.store(sinal);
    return;
  }
  encerrar(sinal);
}

void tratar(int sinal, const struct sigaction& nova) {
  struct sigaction atual {};
  if (::sigaction(sinal, nullptr, &atual) != 0 || atual.sa_handler == SIG_IGN) return;
  if (::sigaction(sinal, &nova, nullptr) == 0 && !sincrono(sinal)) sigaddset(&adiaveis, sinal);
}

}  // namespace

void instalar() {
  // Uma pilha própria para o tratador: a queda por estouro da pilha também
  // remove o temporário.
  constexpr std::size_t tamanho_pilha = 64 * 1024;
  void* pilha = reservar_paginas(tamanho_pilha);
  int opcoes = 0;
  if (pilha != nullptr) {
    stack_t alternativa{};
    alternativa.ss_sp = pilha;
    alternativa.ss_size = tamanho_pilha;
    if (::sigaltstack(&alternativa, nullptr) == 0) opcoes = SA_ONSTACK;
  }
  sigemptyset(&adiaveis);
  struct sigaction nova {};
  nova.sa_handler = tratador;
  nova.sa_flags = opcoes;
  // Enquanto um tratador roda, nenhum outro começa.
  sigfillset(&nova.sa_mask);
  for (const int sinal : sinais) tratar(sinal, nova);
  for (int sinal = SIGRTMIN; sinal <= SIGRTMAX; ++sinal) tratar(sinal, nova);
  ::signal(SIGXFSZ, SIG_IGN);
  // Uma escrita que ninguém mais lê (a saída padrão num pipe cujo leitor
  // terminou, ou um FIFO no lugar de um arquivo de saída) é uma falha como
  // outra: sem isto, o SIGPIPE encerraria o programa calado.
  ::signal(SIGPIPE, SIG_IGN);
}

void ao_interromper(funcao_interrupcao funcao) noexcept { registrada.store(funcao); }

bool vigiar(const std::filesystem::path& temporario, const arquivo&) {
  const std::string nome = caminho_sistema(temporario);
  // Sem vigiar enquanto o caminho muda: o tratador nunca lê um caminho pela
  // metade (também uma queda, que nenhum passo adia).
  ativo = 0;
  if (!guardado.guardar(nome)) return false;
  ativo = 1;
  return true;
}

void esquecer() { ativo = 0; }

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);

passo_indivisivel::passo_indivisivel() noexcept {
  ::pthread_sigmask(SIG_BLOCK, &adiaveis, reinterpret_cast<sigset_t*>(antes_));
}

// Um sinal que chegou durante o passo é entregue aqui, com o registro já
// feito.
passo_indivisivel::~passo_indivisivel() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(antes_), nullptr);
}

adiamento::adiamento() noexcept { adiando.fetch_add(1); }

adiamento::~adiamento() {
  if (adiando.fetch_sub(1) == 1 && adiado.load() != 0) encerrar(adiado.load());
}

sinais_bloqueados::sinais_bloqueados() noexcept {
  sigset_t todos;
  sigfillset(&todos);
  pthread_sigmask(SIG_BLOCK, &todos, reinterpret_cast<sigset_t*>(antes_));
}

sinais_bloqueados::~sinais_bloqueados() {
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(antes_), nullptr);
}

}  // namespace sistema::interrupcao
