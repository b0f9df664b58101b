// O que cada sistema faz com a saída padrão e a de erro
// (sistema/posix/console.cpp, sistema/windows/console.cpp): só as escritas,
// com o erro como valor. O lote das linhas redirecionadas, que faz de uma
// recusa uma falha, é de quem está em cima (saidas/console.cpp).
#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

namespace sistema::console {

// O fim de linha de uma saída redirecionada.
extern const std::string_view fim_de_linha;

// Antes de tudo: no POSIX, um fluxo padrão fechado por quem iniciou o
// programa (`>&-`) é ocupado por um descritor que recusa a escrita, para que
// nenhum arquivo do programa receba o seu número (e as linhas de progresso
// nunca caiam numa saída gravada) e a saída fechada continue uma recusa.
void preparar();

// Se a saída padrão é um console ou terminal: ali uma pessoa lê cada linha
// quando ela sai.
bool saida_interativa();

// Escreve parte dos bytes (linhas inteiras, já com os fins de linha) na
// saída padrão; `escritos` diz quantos (num console do Windows, todos, em
// UTF-16). Nenhum quando um sinal cortou a
// escrita, ou a espera por um leitor lento, antes do primeiro byte: quem
// chama atende o sinal adiado e escreve de novo.
[[nodiscard]] std::error_code escrever_parte(std::string_view bytes,
                                             std::size_t& escritos) noexcept;

// Escreve os bytes inteiros (num console do Windows, em UTF-16), do tratador
// de uma interrupção: desiste, em vez de esperar sem
// fim, quando ninguém lê a saída (um pipe cheio cujo leitor parou), para
// que a interrupção sempre encerre o programa. No POSIX, só chamadas que um
// tratador de sinal pode fazer.
void escrever_saida_na_interrupcao(std::string_view bytes) noexcept;

// A linha passageira de um console ou terminal: um texto sem fim de linha,
// reescrito no lugar, no começo da linha do cursor, que some sem deixar
// resto.
//
// Quantas colunas tem a tela da saída padrão; zero se o sistema não diz.
std::size_t colunas_da_saida() noexcept;

// Escreve `texto` (UTF-8, mais estreito que a tela) no lugar da linha
// passageira anterior, que ocupava até `colunas_antes` colunas.
[[nodiscard]] std::error_code escrever_passageira(std::string_view texto,
                                                  std::size_t colunas_antes);

// Apaga a linha passageira, que ocupava até `colunas` colunas, e deixa o
// cursor no começo da linha. Também do tratador de uma interrupção: no
// POSIX, só chamadas que um tratador de sinal pode fazer.
void apagar_passageira(std::size_t colunas) noexcept;

// Escreve a linha na saída de erro, com o fim de linha.
[[nodiscard]] std::error_code escrever_linha_erro(std::string_view linha);

// Chamada ao fim da execução, depois da mensagem de fecho ou do diagnóstico.
// Num console aberto só para o programa (no Windows, depois de um duplo clique
// no .exe), a janela fecharia com ele antes que alguém lesse o que ficou nela:
// escreve a `pergunta` (a linha que pede um Enter) e espera o Enter. Num
// console compartilhado com um shell, com qualquer saída ou entrada
// redirecionada, ou sem console, não faz nada.
void aguardar_se_janela_propria(std::string_view pergunta) noexcept;

}  // namespace sistema::console
