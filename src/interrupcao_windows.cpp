// No Windows, Ctrl-C, Ctrl-Break e fechar a janela do console chegam ao
// programa numa linha de execução própria, que remove o temporário e encerra
// o processo com o estado que o Windows dá a um programa de console
// interrompido. Uma trava separa esse tratador do rename: a interrupção
// acontece antes dele (e o temporário é removido) ou depois (e não há o que
// remover).
#include <windows.h>

#include <cstring>

#include "console.hpp"
#include "interrupcao.hpp"
#include "tamanhos.hpp"

namespace interrupcao {

namespace {

constexpr UINT interrompido = 0xC000013A;  // STATUS_CONTROL_C_EXIT

SRWLOCK trava = SRWLOCK_INIT;
// O caminho fica numa página só dele, protegida contra escrita enquanto o
// programa roda: um estouro de outro buffer não o alcança.
wchar_t* caminho = nullptr;
bool ativo = false;
HANDLE aberto = INVALID_HANDLE_VALUE;

std::size_t tamanho_paginas() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const std::size_t bytes = tamanhos::caminho_temporario * sizeof(wchar_t);
  return (bytes + info.dwPageSize - 1) / info.dwPageSize * info.dwPageSize;
}

BOOL WINAPI ao_interromper(DWORD evento) {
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
  // A trava nunca é devolvida: o processo acaba com ela.
  AcquireSRWLockExclusive(&trava);
  if (ativo) {
    if (aberto != INVALID_HANDLE_VALUE) {
      // Aberto sem compartilhar a remoção: só pelo próprio handle, que o
      // sistema fecha ao encerrar o processo.
      FILE_DISPOSITION_INFO remover{TRUE};
      SetFileInformationByHandle(aberto, FileDispositionInfo, &remover, sizeof remover);
    } else {
      DeleteFileW(caminho);
    }
  }
  // As linhas dos arquivos já convertidos que ainda esperavam no bloco.
  console::descarregar_na_interrupcao();
  TerminateProcess(GetCurrentProcess(), interrompido);
  return TRUE;
}

struct com_trava {
  com_trava() { AcquireSRWLockExclusive(&trava); }
  ~com_trava() { ReleaseSRWLockExclusive(&trava); }
};

}  // namespace

void instalar() { SetConsoleCtrlHandler(ao_interromper, TRUE); }

bool guardar_caminho(const std::filesystem::path& temporario) {
  const std::wstring nome = sistema::caminho_sistema(temporario);
  if (nome.size() >= tamanhos::caminho_temporario) return false;
  const com_trava guarda;
  const std::size_t tamanho = tamanho_paginas();
  DWORD antiga = 0;
  if (caminho == nullptr) {
    caminho = static_cast<wchar_t*>(
        VirtualAlloc(nullptr, tamanho, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (caminho == nullptr) return false;
  } else if (!VirtualProtect(caminho, tamanho, PAGE_READWRITE, &antiga)) {
    return false;
  }
  std::memcpy(caminho, nome.c_str(), (nome.size() + 1) * sizeof(wchar_t));
  return VirtualProtect(caminho, tamanho, PAGE_READONLY, &antiga);
}

void vigiar(sistema::descritor d) {
  const com_trava guarda;
  aberto = d;
  ativo = true;
}

void fechado() {
  const com_trava guarda;
  aberto = INVALID_HANDLE_VALUE;
}

void esquecer() {
  const com_trava guarda;
  ativo = false;
  aberto = INVALID_HANDLE_VALUE;
}

std::error_code concluir(std::error_code (*renomear)(const std::filesystem::path&,
                                                     const std::filesystem::path&),
                         const std::filesystem::path& de, const std::filesystem::path& para) {
  const com_trava guarda;
  const std::error_code r = renomear(de, para);
  if (!r) ativo = false;
  return r;
}

}  // namespace interrupcao
