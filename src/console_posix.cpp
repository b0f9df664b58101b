#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "console.hpp"
#include "console_sistema.hpp"

namespace console {

namespace {

// Uma escrita que ninguém mais lê (a saída padrão num pipe cujo leitor
// terminou, ou um FIFO no lugar de um arquivo de saída) é uma falha como
// outra: sem isto, o SIGPIPE encerraria o programa calado, sem diagnóstico.
// Vale desde antes da entrada do programa, para todas as escritas.
[[maybe_unused]] const bool sigpipe_ignorado = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Escreve tudo; devolve o erro, se houve. Só chamadas que um tratador de
// sinal pode fazer.
std::error_code escrever_tudo(int fd, std::string_view resta) noexcept {
  while (!resta.empty()) {
    const ssize_t r = ::write(fd, resta.data(), resta.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return {errno, std::generic_category()};
    resta.remove_prefix(static_cast<std::size_t>(r));
  }
  return {};
}

std::error_code escrever_linha(int fd, std::string_view linha) {
  std::string com_fim(linha);
  com_fim += '\n';
  return escrever_tudo(fd, com_fim);
}

}  // namespace

namespace sistema {

const std::string_view fim_de_linha = "\n";

bool saida_interativa() { return ::isatty(STDOUT_FILENO) == 1; }

std::error_code escrever_linha_interativa(std::string_view linha) {
  return escrever_linha(STDOUT_FILENO, linha);
}

std::error_code escrever_saida(std::string_view bytes) noexcept {
  return escrever_tudo(STDOUT_FILENO, bytes);
}

void escrever_saida_na_interrupcao(std::string_view resta) noexcept {
  while (!resta.empty()) {
    // Em pedaços que um pipe aceita inteiros quando diz que há espaço; sem
    // espaço por um quinto de segundo, ninguém está lendo.
    pollfd pronto{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&pronto, 1, 200) != 1 || (pronto.revents & POLLOUT) == 0) return;
    const ssize_t r =
        ::write(STDOUT_FILENO, resta.data(), std::min<std::size_t>(resta.size(), PIPE_BUF));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    resta.remove_prefix(static_cast<std::size_t>(r));
  }
}

std::error_code escrever_linha_erro(std::string_view linha) {
  return escrever_linha(STDERR_FILENO, linha);
}

// Um só fluxo: o tratador de um sinal interrompe o programa, não roda ao
// mesmo tempo que ele, e a ordem das operações no bloco basta.
exclusao::exclusao() = default;
exclusao::~exclusao() = default;
bool tentar_exclusao() noexcept { return true; }

}  // namespace sistema

// Um terminal nunca fecha com o programa: o shell que o iniciou segue nele.
void aguardar_se_janela_propria() noexcept {}

}  // namespace console
