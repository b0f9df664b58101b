#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "console.hpp"
#include "falha.hpp"

namespace console {

namespace {

// Uma escrita que ninguém mais lê (a saída padrão num pipe cujo leitor
// terminou, ou um FIFO no lugar de um arquivo de saída) é uma falha como
// outra: sem isto, o SIGPIPE encerraria o programa calado, sem diagnóstico.
// Vale desde antes da entrada do programa, para todas as escritas.
[[maybe_unused]] const bool sigpipe_ignorado = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Escreve tudo; devolve o erro, se houve.
std::error_code escrever_tudo(int fd, std::string_view linha) {
  std::string com_fim(linha);
  com_fim += '\n';
  std::string_view resta = com_fim;
  while (!resta.empty()) {
    const ssize_t r = ::write(fd, resta.data(), resta.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return {errno, std::generic_category()};
    resta.remove_prefix(static_cast<std::size_t>(r));
  }
  return {};
}

}  // namespace

void escrever_linha_saida(std::string_view linha) {
  if (const auto ec = escrever_tudo(STDOUT_FILENO, linha)) {
    throw falha({}, erro_sistema{operacao::escrever_saida_padrao, ec});
  }
}

void escrever_linha_erro(std::string_view linha) {
  [[maybe_unused]] const auto ec = escrever_tudo(STDERR_FILENO, linha);
}

// Um terminal nunca fecha com o programa: o shell que o iniciou segue nele.
void aguardar_se_janela_propria() noexcept {}

}  // namespace console
