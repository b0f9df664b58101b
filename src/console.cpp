// O bloco das linhas de progresso redirecionadas, comum aos dois sistemas.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "console.hpp"
#include "console_sistema.hpp"
#include "falha.hpp"
#include "tamanhos.hpp"

namespace console {

namespace {

char bloco[tamanhos::bloco_linhas];
// Quantos bytes do começo do bloco são linhas completas. Só cresce depois de
// a linha estar inteira no bloco, e volta a zero antes de o bloco ser
// escrito: o tratador de uma interrupção escreve só linhas inteiras, e nunca
// as que o programa já estava escrevendo.
std::atomic<std::size_t> prontos{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

enum class destino { desconhecido, interativo, redirecionado };
destino saida = destino::desconhecido;

bool interativa() {
  if (saida == destino::desconhecido) {
    saida = sistema::saida_interativa() ? destino::interativo : destino::redirecionado;
  }
  return saida == destino::interativo;
}

[[noreturn]] void falhar(std::error_code ec) {
  throw falha({}, erro_sistema{operacao::escrever_saida_padrao, ec});
}

// Nunca além do bloco, nem se outro estouro tiver alcançado a contagem: o
// tratador de uma queda a lê, e não deve escrever memória alheia.
std::size_t quantos_prontos() noexcept { return std::min(prontos.load(), sizeof bloco); }

// Sob a exclusão. Zerado antes da escrita: uma interrupção no meio dela não
// escreve as mesmas linhas de novo.
std::string_view tirar_prontas() noexcept {
  const std::size_t n = quantos_prontos();
  prontos.store(0);
  return {bloco, n};
}

std::error_code esvaziar() noexcept {
  const std::string_view prontas = tirar_prontas();
  return prontas.empty() ? std::error_code{} : sistema::escrever_saida(prontas);
}

}  // namespace

void escrever_linha_saida(std::string_view linha) {
  if (interativa()) {
    if (const auto ec = sistema::escrever_linha_interativa(linha)) falhar(ec);
    return;
  }
  const std::string_view fim = sistema::fim_de_linha;
  const std::size_t tamanho = linha.size() + fim.size();
  const sistema::exclusao so_este_fluxo;
  std::size_t n = quantos_prontos();
  if (tamanho > sizeof bloco - n) {
    if (const auto ec = esvaziar()) falhar(ec);
    n = 0;
  }
  if (tamanho > sizeof bloco) {
    // Uma linha maior que o bloco sai sozinha.
    std::string inteira(linha);
    inteira += fim;
    if (const auto ec = sistema::escrever_saida(inteira)) falhar(ec);
    return;
  }
  std::memcpy(bloco + n, linha.data(), linha.size());
  std::memcpy(bloco + n + linha.size(), fim.data(), fim.size());
  prontos.store(n + tamanho);
}

void descarregar() {
  const sistema::exclusao so_este_fluxo;
  if (const auto ec = esvaziar()) falhar(ec);
}

void descarregar_na_interrupcao() noexcept {
  if (!sistema::tentar_exclusao()) return;
  const std::string_view prontas = tirar_prontas();
  if (!prontas.empty()) sistema::escrever_saida_na_interrupcao(prontas);
}

void escrever_linha_erro(std::string_view linha) {
  {
    // Uma saída padrão que recusa o bloco não cala o diagnóstico.
    const sistema::exclusao so_este_fluxo;
    [[maybe_unused]] const auto ec = esvaziar();
  }
  [[maybe_unused]] const auto ec = sistema::escrever_linha_erro(linha);
}

}  // namespace console
