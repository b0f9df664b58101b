// O que cada sistema faz para a saída padrão e a de erro (sistema/posix/console.cpp,
// sistema/windows/console.cpp); o lote das linhas redirecionadas é comum
// (console.cpp).
#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

namespace console::nativo {

// O fim de linha de uma saída redirecionada.
extern const std::string_view fim_de_linha;

// Se a saída padrão é um console ou terminal: ali uma pessoa lê cada linha
// quando ela sai.
bool saida_interativa();

// Escreve a linha no console ou terminal, com o fim de linha.
[[nodiscard]] std::error_code escrever_linha_interativa(std::string_view linha);

// Escreve parte dos bytes (já com os fins de linha) na saída padrão
// redirecionada, ao menos um; `escritos` diz quantos.
[[nodiscard]] std::error_code escrever_parte(std::string_view bytes,
                                             std::size_t& escritos) noexcept;

// Escreve os bytes inteiros, do tratador de uma interrupção: desiste, em vez de esperar sem
// fim, quando ninguém lê a saída (um pipe cheio cujo leitor parou), para
// que a interrupção sempre encerre o programa. No POSIX, só chamadas que um
// tratador de sinal pode fazer.
void escrever_saida_na_interrupcao(std::string_view bytes) noexcept;

// Escreve a linha na saída de erro, com o fim de linha.
[[nodiscard]] std::error_code escrever_linha_erro(std::string_view linha);

}  // namespace console::nativo
