// No Windows uma linha tem dois caminhos. Num console, ela vai em UTF-16 por
// WriteConsoleW, e ã, í e → aparecem como tais qualquer que seja a página de
// código do console (bytes UTF-8 escritos ali sairiam como "ConversÃ£o").
// Redirecionada para um arquivo ou pipe, ela vai em bytes UTF-8 com CR LF.
#include <windows.h>

#include <algorithm>
#include <string>

#include "console.hpp"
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

std::error_code escrever_em_arquivo(HANDLE h, std::string_view linha) {
  const std::string texto = std::string(linha) + "\r\n";
  std::string_view resta = texto;
  while (!resta.empty()) {
    DWORD escritos = 0;
    if (!WriteFile(h, resta.data(), static_cast<DWORD>(resta.size()), &escritos, nullptr)) {
      return erro_atual();
    }
    if (escritos == 0) return std::make_error_code(std::errc::io_error);
    resta.remove_prefix(escritos);
  }
  return {};
}

std::error_code escrever_tudo(DWORD qual, std::string_view linha) {
  const HANDLE h = GetStdHandle(qual);
  if (h == INVALID_HANDLE_VALUE) return erro_atual();
  // Um processo sem essa saída (iniciado sem console e sem redirecionamento).
  if (h == nullptr) return {ERROR_INVALID_HANDLE, std::system_category()};
  DWORD modo = 0;
  return GetConsoleMode(h, &modo) ? escrever_no_console(h, linha) : escrever_em_arquivo(h, linha);
}

}  // namespace

void escrever_linha_saida(std::string_view linha) {
  if (const auto ec = escrever_tudo(STD_OUTPUT_HANDLE, linha)) {
    throw falha({}, erro_sistema{operacao::escrever_saida_padrao, ec});
  }
}

void escrever_linha_erro(std::string_view linha) {
  [[maybe_unused]] const auto ec = escrever_tudo(STD_ERROR_HANDLE, linha);
}

}  // namespace console
