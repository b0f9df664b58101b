// No Windows, Ctrl-C, Ctrl-Break e fechar a janela do console chegam ao
// programa numa linha de execução própria, que roda ao mesmo tempo que a
// conversão. O tratador remove o temporário vivo pelo próprio handle, chama a
// função registrada (que escreve as linhas de progresso que esperavam no
// lote) e encerra o processo com o estado que o Windows dá a um programa de
// console interrompido.
//
// Duas travas o separam do programa. A do temporário cerca vigiar, esquecer e
// o rename: a interrupção acontece antes do rename (e o temporário é
// removido) ou depois (e o handle já é o da saída, que nunca se remove). O
// tratador a toma primeiro e nunca a devolve: daí em diante nenhuma saída
// recebe o nome, e o programa para na próxima vez que a pedir. A das linhas
// é o adiamento, que o lote das linhas segura em cada escrita e na conta do
// que já saiu. O tratador espera o programa parar (a linha da última saída, que
// pode estar esperando o fim de uma escrita, entra no lote antes disso) e
// então toma a trava das linhas; as duas esperas têm limite, porque um leitor
// que nunca lê prenderia a escrita em curso para sempre.
#include <windows.h>

#include <atomic>

#include "sistema/interrupcao.hpp"

namespace sistema::interrupcao {

namespace {

constexpr UINT interrompido = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Quanto o tratador espera o programa parar, e depois quanto espera pela
// escrita das linhas em curso; passado isso, quem lê a saída padrão não está
// lendo, e o programa acaba sem as linhas.
constexpr DWORD espera_pelo_programa_ms = 500;
constexpr DWORD espera_pelas_linhas_ms = 500;

SRWLOCK trava_temporario = SRWLOCK_INIT;
SRWLOCK trava_linhas = SRWLOCK_INIT;

// Sob trava_temporario. O caminho não é guardado: o tratador remove pelo
// handle, que só leva ao arquivo que este processo criou.
HANDLE vigiado = INVALID_HANDLE_VALUE;
// O temporário que o programa acabou de criar e vai vigiar: se ele para à
// espera da trava, o tratador também o remove.
std::atomic<HANDLE> chegando{INVALID_HANDLE_VALUE};
// O programa pediu a trava do temporário e ainda não a tem.
std::atomic<bool> esperando{false};

// A interrupção começou: só o primeiro tratador segue.
std::atomic<bool> interrompendo{false};
// O tratador vai tomar a trava das linhas: o programa não começa nenhuma
// escrita nova (uma atrás da outra, elas a tomariam sempre antes dele).
std::atomic<bool> tomando_linhas{false};

// A função de quem está em cima (as linhas que esperavam no lote).
std::atomic<funcao_interrupcao> registrada{nullptr};

// Um adiamento dentro de outro não toma a trava de novo (ela não é
// recursiva): só o de fora a toma e a devolve. Só o fluxo do programa os
// cria; o tratador, nunca.
unsigned adiamentos = 0;

struct com_trava {
  com_trava() {
    esperando.store(true);
    AcquireSRWLockExclusive(&trava_temporario);
    esperando.store(false);
  }
  ~com_trava() { ReleaseSRWLockExclusive(&trava_temporario); }
  com_trava(const com_trava&) = delete;
  com_trava& operator=(const com_trava&) = delete;
};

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

bool esperar(const std::atomic<bool>& condicao, DWORD ms) {
  const ULONGLONG limite = GetTickCount64() + ms;
  while (!condicao.load()) {
    if (GetTickCount64() >= limite) return false;
    Sleep(1);
  }
  return true;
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
  if (esperar(esperando, espera_pelo_programa_ms)) remover(chegando.load());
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
  chegando.store(a.handle());
  const com_trava guarda;
  vigiado = a.handle();
  chegando.store(INVALID_HANDLE_VALUE);
  return true;
}

void esquecer() {
  const com_trava guarda;
  vigiado = INVALID_HANDLE_VALUE;
}

std::error_code renomear(const arquivo& a, const std::filesystem::path& de,
                         const std::filesystem::path& para, bool substituir) {
  const com_trava guarda;
  const std::error_code r = sistema::renomear(a, de, para, substituir);
  if (!r) vigiado = INVALID_HANDLE_VALUE;
  return r;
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
