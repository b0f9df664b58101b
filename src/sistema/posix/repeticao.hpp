// As chamadas que o POSIX e o Linux pedem de novo em vez de dar por
// recusadas: as interrompidas (EINTR) e as escritas num descritor não
// bloqueante sem espaço (EAGAIN), que esperam o leitor.
#pragma once

#include <poll.h>

#include <cerrno>
#include <system_error>
#include <type_traits>

#include "sistema/posix/erro.hpp"

namespace sistema {

// Chama `chamada` até que ela não volte interrompida. EINTR não diz nada do
// arquivo: vem de um sinal que não encerra o programa (SIGCHLD, SIGWINCH, o
// SIGSTOP e o SIGCONT de um depurador) ou de um sistema de arquivos em rede
// ou em espaço de usuário que o devolve. Um sinal que encerra o programa
// nunca chega aqui como EINTR: o tratador o encerra antes (fora de uma
// escrita de linhas, em que a escrita de parte volta sem repetir). A falha é
// -1 ou um ponteiro nulo com o motivo em errno, ou o próprio error_code
// (de uma função da biblioteca padrão, que não repete). O close não passa
// por aqui: no Linux, o descritor já está fechado quando ele volta
// interrompido.
template <typename funcao>
auto repetir_se_interrompida(funcao chamada) {
  using tipo = decltype(chamada());
  for (;;) {
    const tipo r = chamada();
    if constexpr (std::is_same_v<tipo, std::error_code>) {
      if (r != std::errc::interrupted) return r;
    } else if constexpr (std::is_pointer_v<tipo>) {
      if (r != nullptr || errno != EINTR) return r;
    } else {
      if (r != -1 || errno != EINTR) return r;
    }
  }
}

// Se a escrita foi recusada só por falta de espaço num descritor não
// bloqueante (uma saída padrão que um terminal, um editor ou um lançador
// deixou com O_NONBLOCK, e um leitor lento).
inline bool sem_espaco_agora() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Espera que `d` aceite uma escrita. O leitor que sai também encerra a
// espera: a escrita seguinte dá o erro dele.
inline std::error_code esperar_espaco(int d) {
  pollfd pronto{d, POLLOUT, 0};
  return repetir_se_interrompida([&pronto] { return ::poll(&pronto, 1, -1); }) < 0
             ? erro_atual()
             : std::error_code{};
}

}  // namespace sistema
