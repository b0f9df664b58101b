// No Windows uma linha tem dois caminhos. Num console, ela vai em UTF-16 por
// WriteConsoleW, e ã, í e → aparecem como tais qualquer que seja a página de
// código do console (bytes UTF-8 escritos ali sairiam como "ConversÃ£o").
// Redirecionada para um arquivo ou pipe, ela vai em bytes UTF-8 com CR LF.
// Sem essa saída (um processo iniciado sem console e sem handles padrão, como
// por um lançador ou uma tarefa agendada), a linha não tem para onde ir, e
// isso não é uma falha: a conversão segue e o estado de saída diz o resultado.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "console.hpp"
#include "console_sistema.hpp"
#include "falha.hpp"
#include "tamanhos.hpp"

namespace console {

namespace {

constexpr std::size_t unidades_por_escrita = tamanhos::unidades_console;

std::error_code erro_atual() { return {static_cast<int>(GetLastError()), std::system_category()}; }

std::wstring em_utf16(std::string_view texto) {
  if (texto.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n);
  return r;
}

std::error_code escrever_no_console(HANDLE h, std::string_view linha) {
  const std::wstring texto = em_utf16(linha) + L"\r\n";
  std::wstring_view resta = texto;
  while (!resta.empty()) {
    std::size_t n = std::min(resta.size(), unidades_por_escrita);
    // Um par substituto vai inteiro numa só escrita.
    if (n < resta.size() && resta[n - 1] >= 0xD800 && resta[n - 1] <= 0xDBFF) --n;
    DWORD escritas = 0;
    if (!WriteConsoleW(h, resta.data(), static_cast<DWORD>(n), &escritas, nullptr)) {
      return erro_atual();
    }
    if (escritas == 0) return std::make_error_code(std::errc::io_error);
    resta.remove_prefix(escritas);
  }
  return {};
}

// Escreve tudo num arquivo ou pipe; WriteFile conta em DWORD.
std::error_code escrever_bytes(HANDLE h, std::string_view resta) noexcept {
  while (!resta.empty()) {
    DWORD escritos = 0;
    const auto n = static_cast<DWORD>(std::min<std::size_t>(resta.size(), tamanhos::fatia_leitura));
    if (!WriteFile(h, resta.data(), n, &escritos, nullptr)) return erro_atual();
    if (escritos == 0) return std::make_error_code(std::errc::io_error);
    resta.remove_prefix(escritos);
  }
  return {};
}

std::error_code escrever_em_arquivo(HANDLE h, std::string_view linha) {
  return escrever_bytes(h, std::string(linha) + "\r\n");
}

bool tem_handle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool e_console(HANDLE h) {
  DWORD modo = 0;
  return tem_handle(h) && GetConsoleMode(h, &modo);
}

std::error_code escrever_tudo(DWORD qual, std::string_view linha) {
  const HANDLE h = GetStdHandle(qual);
  if (!tem_handle(h)) return {};
  return e_console(h) ? escrever_no_console(h, linha) : escrever_em_arquivo(h, linha);
}

// O bloco das linhas: o tratador de Ctrl-C roda num fluxo próprio.
SRWLOCK trava_bloco = SRWLOCK_INIT;

// Se a estação de janelas do processo é a que o usuário vê. Um serviço, ou
// uma tarefa agendada que roda sem ninguém conectado, também ganha um console
// só seu, mas numa estação invisível: ali ninguém teclaria o Enter.
bool estacao_visivel() {
  const HWINSTA estacao = GetProcessWindowStation();
  USEROBJECTFLAGS bandeiras{};
  return estacao != nullptr &&
         GetUserObjectInformationW(estacao, UOI_FLAGS, &bandeiras, sizeof bandeiras, nullptr) &&
         (bandeiras.dwFlags & WSF_VISIBLE) != 0;
}

// Espera uma linha do console. Com a entrada em linhas (o modo de um console
// novo, e o que se pede aqui), a leitura só volta depois do Enter, o que foi
// digitado antes aparece na janela, e o Ctrl-C interrompe como sempre; o que
// não cabe no bloco fica no console, que fecha com o programa.
void esperar_enter(HANDLE entrada) {
  DWORD modo = 0;
  if (!GetConsoleMode(entrada, &modo) ||
      !SetConsoleMode(entrada,
                      modo | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) {
    return;
  }
  wchar_t lido[tamanhos::unidades_enter];
  DWORD n = 0;
  // Um console fechado ou um Ctrl-C também acabam a espera.
  ReadConsoleW(entrada, lido, static_cast<DWORD>(std::size(lido)), &n, nullptr);
}

}  // namespace

namespace sistema {

const std::string_view fim_de_linha = "\r\n";

bool saida_interativa() { return e_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::error_code escrever_linha_interativa(std::string_view linha) {
  return escrever_tudo(STD_OUTPUT_HANDLE, linha);
}

std::error_code escrever_saida(std::string_view bytes) noexcept {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  return tem_handle(h) ? escrever_bytes(h, bytes) : std::error_code{};
}

// O tratador de Ctrl-C roda num fluxo próprio, e o processo termina quando
// ele volta. (Uma escrita num pipe que ninguém lê ainda o prenderia; não há
// como perguntar ao Windows se ela esperaria.)
void escrever_saida_na_interrupcao(std::string_view bytes) noexcept {
  [[maybe_unused]] const auto ec = escrever_saida(bytes);
}

std::error_code escrever_linha_erro(std::string_view linha) {
  return escrever_tudo(STD_ERROR_HANDLE, linha);
}

exclusao::exclusao() { AcquireSRWLockExclusive(&trava_bloco); }
exclusao::~exclusao() { ReleaseSRWLockExclusive(&trava_bloco); }
// Nunca devolvida: o processo termina em seguida.
bool tentar_exclusao() noexcept { return TryAcquireSRWLockExclusive(&trava_bloco) != 0; }

}  // namespace sistema

// Só o processo está no console (GetConsoleProcessList conta 1): o console
// foi aberto para ele e fecha quando ele termina. De um Prompt de Comando, do
// PowerShell ou do Terminal, o shell também está nele, e a conta é 2 ou mais;
// sem console, é 0. Com qualquer das três saídas ou entradas longe do console,
// alguém além de uma pessoa diante da janela a lê ou escreve, e numa estação
// de janelas invisível não há janela diante de ninguém: não se espera.
void aguardar_se_janela_propria() noexcept {
  DWORD processo = 0;
  if (GetConsoleProcessList(&processo, 1) != 1) return;
  const HANDLE entrada = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE saida = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!e_console(entrada) || !e_console(saida) || !e_console(GetStdHandle(STD_ERROR_HANDLE)) ||
      !estacao_visivel()) {
    return;
  }
  // Um Enter teclado durante a conversão não fecha a janela sem que a pessoa
  // tenha visto a pergunta.
  FlushConsoleInputBuffer(entrada);
  try {
    if (escrever_no_console(saida, "Tecle Enter para fechar esta janela.")) return;
  } catch (...) {
    return;
  }
  esperar_enter(entrada);
}

}  // namespace console
