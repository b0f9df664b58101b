// No Windows, Ctrl-C, Ctrl-Break e fechar a janela do console chegam ao
// programa numa linha de execução própria, que roda ao mesmo tempo que a
// conversão. O tratador remove o temporário vivo pelo próprio handle, chama a
// função registrada (que escreve as linhas de progresso que esperavam no
// lote) e encerra o processo com o estado que o Windows dá a um programa de
// console interrompido.
//
// Duas travas o separam do programa. A do temporário é a do passo
// indivisível: a criação de um temporário e a sua vigia, o rename de uma
// saída, o fim da vigia e a linha no lote acontecem sob ela, e o tratador a
// toma primeiro e nunca a devolve. Ele acha cada passo feito inteiro ou não
// começado (uma saída com nome tem a sua linha no lote; um temporário com
// nome é o vigiado), e daí em diante nenhum passo começa: o programa para na
// próxima vez que a pedir. A das linhas é o adiamento, que o lote das linhas
// segura em cada escrita e na conta do que já saiu; o tratador a espera com
// limite, porque um leitor que nunca lê prenderia a escrita em curso para
// sempre.
#include <windows.h>

#include <atomic>

#include "sistema/interrupcao.hpp"

namespace sistema::interrupcao {

namespace {

constexpr UINT interrompido = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Quanto o tratador espera pela escrita das linhas em curso; passado isso,
// quem lê a saída padrão não está lendo, e o programa acaba sem as linhas.
constexpr DWORD espera_pelas_linhas_ms = 500;

SRWLOCK trava_temporario = SRWLOCK_INIT;
SRWLOCK trava_linhas = SRWLOCK_INIT;

// Sob trava_temporario. O caminho não é guardado: o tratador remove pelo
// handle, que só leva ao arquivo que este processo criou.
HANDLE vigiado = INVALID_HANDLE_VALUE;

// A interrupção começou: só o primeiro tratador segue.
std::atomic<bool> interrompendo{false};
// O tratador vai tomar a trava das linhas: o programa não começa nenhuma
// escrita nova (uma atrás da outra, elas a tomariam sempre antes dele).
std::atomic<bool> tomando_linhas{false};

// A função de quem está em cima (as linhas que esperavam no lote).
std::atomic<funcao_interrupcao> registrada{nullptr};

// Um adiamento dentro de outro não toma a trava de novo (ela não é
// recursiva): só o de fora a toma e a devolve; do mesmo modo os passos. Só o
// fluxo do programa os cria; o tratador, nunca.
unsigned adiamentos = 0;
unsigned passos = 0;

// O processo acaba pelo tratador; quem chega aqui só espera por isso.
[[noreturn]] void esperar_o_fim() {
  for (;;) Sleep(INFINITE);
}

// Aberto sem compartilhar a remoção, o temporário só se remove pelo próprio
// handle (o sistema o fecha com o processo).
void remover(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return;
  FILE_DISPOSITION_INFO remover{TRUE};
  SetFileInformationByHandle(h, FileDispositionInfo, &remover, sizeof remover);
}

bool tomar_trava_das_linhas() {
  tomando_linhas.store(true);
  const ULONGLONG limite = GetTickCount64() + espera_pelas_linhas_ms;
  while (!TryAcquireSRWLockExclusive(&trava_linhas)) {
    if (GetTickCount64() >= limite) return false;
    Sleep(1);
  }
  return true;
}

BOOL WINAPI tratador(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (interrompendo.exchange(true)) esperar_o_fim();
  AcquireSRWLockExclusive(&trava_temporario);
  remover(vigiado);
  // As linhas completas que ainda não saíram; a trava também nunca volta.
  if (tomar_trava_das_linhas()) {
    if (const funcao_interrupcao funcao = registrada.load()) funcao();
  }
  TerminateProcess(GetCurrentProcess(), interrompido);
  return TRUE;
}

}  // namespace

void instalar() { SetConsoleCtrlHandler(tratador, TRUE); }

void ao_interromper(funcao_interrupcao funcao) noexcept { registrada.store(funcao); }

bool vigiar(const std::filesystem::path&, const arquivo& a) {
  const passo_indivisivel guarda;
  vigiado = a.handle();
  return true;
}

void esquecer() {
  const passo_indivisivel guarda;
  vigiado = INVALID_HANDLE_VALUE;
}

passo_indivisivel::passo_indivisivel() noexcept : antes_{} {
  if (passos++ == 0) AcquireSRWLockExclusive(&trava_temporario);
}

passo_indivisivel::~passo_indivisivel() {
  if (--passos == 0) ReleaseSRWLockExclusive(&trava_temporario);
}

adiamento::adiamento() noexcept {
  if (adiamentos++ != 0) return;
  if (tomando_linhas.load()) esperar_o_fim();
  AcquireSRWLockExclusive(&trava_linhas);
}

adiamento::~adiamento() {
  if (--adiamentos == 0) ReleaseSRWLockExclusive(&trava_linhas);
}

sinais_bloqueados::sinais_bloqueados() noexcept : antes_{} {}

sinais_bloqueados::~sinais_bloqueados() = default;

}  // namespace sistema::interrupcao
