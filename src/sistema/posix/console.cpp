#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

// A saída padrão e a de erro no POSIX: um terminal ou um arquivo ou pipe,
// sempre em bytes UTF-8 com LF.
#include "sistema/console.hpp"

#include "sistema/arquivos.hpp"
#include "sistema/posix/repeticao.hpp"

namespace sistema::console {

namespace {

std::error_code escrever_linha(int fd, std::string_view linha) {
  std::string com_fim(linha);
  com_fim += '\n';
  return escrever_tudo(fd, com_fim);
}

}  // namespace

const std::string_view fim_de_linha = "\n";

bool saida_interativa() {
  return repetir_se_interrompida([] { return ::isatty(STDOUT_FILENO) == 1 ? 1 : -1; }) == 1;
}

std::error_code escrever_parte(std::string_view bytes, std::size_t& escritos) noexcept {
  const ssize_t r = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
  if (r >= 0) {
    escritos = static_cast<std::size_t>(r);
    return r == 0 ? std::make_error_code(std::errc::io_error) : std::error_code{};
  }
  escritos = 0;
  // Sem espaço num pipe não bloqueante: espera o leitor, por lento que seja.
  if (sem_espaco_agora()) {
    pollfd pronto{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&pronto, 1, -1) >= 0) return {};
  }
  // Cortada por um sinal antes do primeiro byte, a escrita ou a espera: volta
  // com nada escrito, para que o sinal adiado seja atendido; quem chama
  // escreve de novo se ele não encerra o programa.
  return errno == EINTR ? std::error_code{} : erro_atual();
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

std::size_t colunas_da_saida() noexcept {
  winsize tela{};
  if (repetir_se_interrompida([&tela] { return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &tela); }) != 0) {
    return 0;
  }
  return tela.ws_col;
}

// Num terminal, a volta ao começo da linha e o apagar até o fim dela (CSI K)
// cobrem o que o texto anterior deixou, de qualquer largura.
std::error_code escrever_passageira(std::string_view texto, std::size_t) {
  std::string linha = "\r";
  linha += texto;
  linha += "\x1b[K";
  return escrever_tudo(STDOUT_FILENO, linha);
}

// Do tratador de uma interrupção, também: um terminal que não aceita nada
// por um quinto de segundo (parado por Ctrl-S) não prende o fim do programa.
void apagar_passageira(std::size_t) noexcept {
  std::string_view resta = "\r\x1b[K";
  while (!resta.empty()) {
    pollfd pronto{STDOUT_FILENO, POLLOUT, 0};
    const int p = ::poll(&pronto, 1, 200);
    if (p < 0 && errno == EINTR) continue;
    if (p != 1 || (pronto.revents & POLLOUT) == 0) return;
    const ssize_t r = ::write(STDOUT_FILENO, resta.data(), resta.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    resta.remove_prefix(static_cast<std::size_t>(r));
  }
}

std::error_code escrever_linha_erro(std::string_view linha) {
  return escrever_linha(STDERR_FILENO, linha);
}

void preparar() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (repetir_se_interrompida([fd] { return ::fcntl(fd, F_GETFD); }) != -1 || errno != EBADF) {
      continue;
    }
    // O menor número livre é este: aberto só para leitura, ele recusa toda
    // escrita (EBADF), como um fluxo fechado.
    int ocupante = repetir_se_interrompida([] { return ::open("/dev/null", O_RDONLY); });
    if (ocupante < 0) {
      // Sem /dev/null (uma raiz mínima): a ponta de leitura de um pipe
      // também recusa a escrita. A ponta de escrita, de número maior, sai.
      int pontas[2];
      if (::pipe(pontas) != 0) continue;
      ::close(pontas[1]);
      ocupante = pontas[0];
    }
    if (ocupante != fd) {
      repetir_se_interrompida([&] { return ::dup2(ocupante, fd); });
      ::close(ocupante);
    }
  }
}

// Um terminal nunca fecha com o programa: o shell que o iniciou segue nele.
void aguardar_se_janela_propria(std::string_view) noexcept {}

}  // namespace sistema::console
