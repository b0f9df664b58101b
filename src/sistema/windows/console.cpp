// No Windows uma linha tem dois caminhos. Num console, ela vai em UTF-16 por
// WriteConsoleW, e ã, í e → aparecem como tais qualquer que seja a página de
// código do console (bytes UTF-8 escritos ali sairiam como "ConversÃ£o").
// Redirecionada para um arquivo ou pipe, ela vai em bytes UTF-8 com CR LF.
// Sem essa saída (um processo iniciado sem console e sem handles padrão, como
// por um lançador ou uma tarefa agendada), a linha não tem para onde ir, e
// isso não é uma falha: a conversão segue e o estado de saída diz o resultado.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <new>
#include <string>

#include "sistema/console.hpp"
#include "sistema/windows/erro.hpp"
#include "tamanhos.hpp"

namespace sistema::console {

namespace {

constexpr std::size_t unidades_por_escrita = tamanhos::unidades_console;

// A linha (sempre UTF-8 válido: os nomes vêm na forma segura) em UTF-16,
// pelo próprio sistema.
std::wstring em_utf16(std::string_view linha) {
  std::wstring r;
  if (linha.empty()) return r;
  const int n = static_cast<int>(linha.size());
  r.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, linha.data(), n, nullptr, 0)));
  r.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, linha.data(), n, r.data(), static_cast<int>(r.size()))));
  return r;
}

std::error_code escrever_unidades(HANDLE h, std::wstring_view resta) noexcept {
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

// Os bytes UTF-8 (linhas inteiras, com os seus fins) no console, em UTF-16.
std::error_code escrever_no_console(HANDLE h, std::string_view bytes) {
  return escrever_unidades(h, em_utf16(bytes));
}

// Sem as sequências de terminal (um console antigo não as tem), a linha
// passageira se apaga com espaços por cima, e o cursor volta ao começo.
std::error_code apagar_no_console(HANDLE h, std::size_t colunas) noexcept {
  static constexpr auto espacos = [] {
    std::array<wchar_t, tamanhos::espacos_console> a{};
    a.fill(L' ');
    return a;
  }();
  if (const auto ec = escrever_unidades(h, L"\r")) return ec;
  while (colunas > 0) {
    const std::size_t n = std::min(colunas, espacos.size());
    if (const auto ec = escrever_unidades(h, {espacos.data(), n})) return ec;
    colunas -= n;
  }
  return escrever_unidades(h, L"\r");
}

// Um pipe anônimo do Windows guarda 4 KiB: as escritas num arquivo ou pipe
// vão nesse tamanho, para que cada uma acabe tão logo quem lê leia o que ela
// escreve (o tratador de Ctrl-C espera pela que estiver em curso), e acabam
// num fim de linha, se há um: o que já saiu são sempre linhas inteiras,
// também quando a escrita seguinte nunca acaba.
constexpr std::size_t pedaco = 4096;

std::error_code escrever_pedaco(HANDLE h, std::string_view bytes, std::size_t& escritos) noexcept {
  std::string_view parte = bytes.substr(0, pedaco);
  if (parte.size() < bytes.size()) {
    if (const auto fim = parte.rfind('\n'); fim != std::string_view::npos) {
      parte = parte.substr(0, fim + 1);
    }
  }
  DWORD n = 0;
  if (!WriteFile(h, parte.data(), static_cast<DWORD>(parte.size()), &n, nullptr)) {
    return erro_atual();
  }
  if (n == 0) return std::make_error_code(std::errc::io_error);
  escritos = n;
  return {};
}

std::error_code escrever_bytes(HANDLE h, std::string_view resta) noexcept {
  while (!resta.empty()) {
    std::size_t n = 0;
    if (const auto ec = escrever_pedaco(h, resta, n)) return ec;
    resta.remove_prefix(n);
  }
  return {};
}

bool tem_handle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool e_console(HANDLE h) {
  DWORD modo = 0;
  return tem_handle(h) && GetConsoleMode(h, &modo);
}

std::error_code escrever_linha_no_fluxo(DWORD qual, std::string_view linha) {
  const HANDLE h = GetStdHandle(qual);
  if (!tem_handle(h)) return {};
  const std::string com_fim = std::string(linha) + "\r\n";
  return e_console(h) ? escrever_no_console(h, com_fim) : escrever_bytes(h, com_fim);
}

// A escrita das linhas pelo tratador de Ctrl-C, num fluxo só dela: o
// tratador a acompanha e desiste se ela para.
struct escrita_na_interrupcao {
  HANDLE h = nullptr;
  std::string_view resta;
  std::atomic<std::size_t> feitos{0};
};

DWORD WINAPI escrever_aos_pedacos(void* dados) {
  auto& e = *static_cast<escrita_na_interrupcao*>(dados);
  if (e_console(e.h)) {
    try {
      if (escrever_no_console(e.h, e.resta)) return 1;
    } catch (const std::bad_alloc&) {
      return 1;
    }
    e.feitos.fetch_add(e.resta.size());
    return 0;
  }
  while (!e.resta.empty()) {
    std::size_t n = 0;
    if (escrever_pedaco(e.h, e.resta, n)) return 1;
    e.resta.remove_prefix(n);
    e.feitos.fetch_add(n);
  }
  return 0;
}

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
// não cabe na área fica no console, que fecha com o programa.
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

const std::string_view fim_de_linha = "\r\n";

bool saida_interativa() { return e_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::error_code escrever_parte(std::string_view bytes, std::size_t& escritos) noexcept {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!tem_handle(h)) {
    // Sem saída padrão, as linhas não têm para onde ir: dadas por escritas.
    escritos = bytes.size();
    return {};
  }
  if (e_console(h)) {
    // Num console, as linhas inteiras de uma vez, em UTF-16.
    try {
      if (const auto ec = escrever_no_console(h, bytes)) return ec;
    } catch (const std::bad_alloc&) {
      return std::make_error_code(std::errc::not_enough_memory);
    }
    escritos = bytes.size();
    return {};
  }
  return escrever_pedaco(h, bytes, escritos);
}

// Uma escrita num pipe cheio espera até que alguém leia, e não há como
// perguntar antes ao Windows se ela esperaria: ela vai num fluxo próprio, e
// o tratador desiste quando nenhum pedaço sai num quinto de segundo (o
// processo acaba em seguida, e a escrita com ele).
void escrever_saida_na_interrupcao(std::string_view bytes) noexcept {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!tem_handle(h) || bytes.empty()) return;
  static escrita_na_interrupcao escrita;
  escrita.h = h;
  escrita.resta = bytes;
  const HANDLE fluxo = CreateThread(nullptr, 0, escrever_aos_pedacos, &escrita, 0, nullptr);
  if (fluxo == nullptr) {
    escrever_aos_pedacos(&escrita);
    return;
  }
  std::size_t vistos = 0;
  while (WaitForSingleObject(fluxo, 200) == WAIT_TIMEOUT) {
    const std::size_t agora = escrita.feitos.load();
    if (agora == vistos) break;
    vistos = agora;
  }
  CloseHandle(fluxo);
}

std::error_code escrever_linha_erro(std::string_view linha) {
  return escrever_linha_no_fluxo(STD_ERROR_HANDLE, linha);
}

// A largura do buffer da tela, onde o console quebra a linha.
std::size_t colunas_da_saida() noexcept {
  CONSOLE_SCREEN_BUFFER_INFO tela{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &tela) || tela.dwSize.X <= 0) {
    return 0;
  }
  return static_cast<std::size_t>(tela.dwSize.X);
}

std::error_code escrever_passageira(std::string_view texto, std::size_t colunas_antes) {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!e_console(h)) return {};
  if (const auto ec = apagar_no_console(h, colunas_antes)) return ec;
  return escrever_unidades(h, em_utf16(texto));
}

void apagar_passageira(std::size_t colunas) noexcept {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!e_console(h)) return;
  [[maybe_unused]] const auto ec = apagar_no_console(h, colunas);
}

// Um handle padrão que não leva a objeto algum (um lançador que o passou sem
// a herança, ou que já o fechou) é tratado como a falta dele: nada se escreve
// nele. Escrever nele seria escrever no que o programa abrisse depois com o
// mesmo número, como uma saída gravada.
void preparar() {
  for (const DWORD qual : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE h = GetStdHandle(qual);
    if (!tem_handle(h)) continue;
    SetLastError(NO_ERROR);
    if (GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE) {
      SetStdHandle(qual, nullptr);
    }
  }
}

// Só o processo está no console (GetConsoleProcessList conta 1): o console
// foi aberto para ele e fecha quando ele termina. De um Prompt de Comando, do
// PowerShell ou do Terminal, o shell também está nele, e a conta é 2 ou mais;
// sem console, é 0. Com qualquer das três saídas ou entradas longe do console,
// alguém além de uma pessoa diante da janela a lê ou escreve, e numa estação
// de janelas invisível não há janela diante de ninguém: não se espera.
void aguardar_se_janela_propria(std::string_view pergunta) noexcept {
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
    if (escrever_no_console(saida, std::string(pergunta) + "\r\n")) return;
  } catch (...) {
    return;
  }
  esperar_enter(entrada);
}

}  // namespace sistema::console
