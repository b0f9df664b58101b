// O que cada sistema faz para a saída padrão e a de erro (console_posix.cpp,
// console_windows.cpp); o bloco das linhas redirecionadas é comum
// (console.cpp).
#pragma once

#include <string_view>
#include <system_error>

namespace console::sistema {

// O fim de linha de uma saída redirecionada.
extern const std::string_view fim_de_linha;

// Se a saída padrão é um console ou terminal: ali uma pessoa lê cada linha
// quando ela sai.
bool saida_interativa();

// Escreve a linha no console ou terminal, com o fim de linha.
[[nodiscard]] std::error_code escrever_linha_interativa(std::string_view linha);

// Escreve os bytes, já com os fins de linha, na saída padrão redirecionada.
[[nodiscard]] std::error_code escrever_saida(std::string_view bytes) noexcept;

// O mesmo, do tratador de uma interrupção: desiste, em vez de esperar sem
// fim, quando ninguém lê a saída (um pipe cheio cujo leitor parou), para
// que a interrupção sempre encerre o programa. No POSIX, só chamadas que um
// tratador de sinal pode fazer.
void escrever_saida_na_interrupcao(std::string_view bytes) noexcept;

// Escreve a linha na saída de erro, com o fim de linha.
[[nodiscard]] std::error_code escrever_linha_erro(std::string_view linha);

// O bloco das linhas é usado por um só fluxo de cada vez: no Windows, o
// tratador de Ctrl-C roda noutro fluxo, ao mesmo tempo que o programa.
struct exclusao {
  exclusao();
  ~exclusao();
  exclusao(const exclusao&) = delete;
  exclusao& operator=(const exclusao&) = delete;
};
// Do tratador de uma interrupção: a exclusão, se está livre agora (o
// programa pode estar parado numa escrita que não acaba).
[[nodiscard]] bool tentar_exclusao() noexcept;

}  // namespace console::sistema
