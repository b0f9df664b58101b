// O lote das linhas de progresso redirecionadas, comum aos dois sistemas,
// sobre as escritas de cada um (sistema/console.hpp).
#include "saidas/console.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "mensagens/falha.hpp"
#include "sistema/console.hpp"
#include "sistema/interrupcao.hpp"
#include "tamanhos.hpp"

namespace console {

namespace {

namespace nativo = sistema::console;
using sistema::interrupcao::adiamento;

char lote[tamanhos::lote_linhas];
// Quantos bytes do começo do lote são linhas completas, e quantos deles já
// foram escritos. `prontos` só cresce depois de a linha estar inteira no
// lote; `escritos`, depois de cada escrita, sob um adiamento da interrupção.
// O tratador de uma interrupção escreve o que está entre os dois: as linhas
// completas que ainda não saíram, nenhuma duas vezes, nenhuma cortada.
std::atomic<std::size_t> prontos{0};
std::atomic<std::size_t> escritos{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
// Onde estão as linhas: o lote, ou, enquanto espera e sai sozinha, uma
// linha maior que ele.
std::atomic<const char*> origem{lote};
std::atomic<std::size_t> limite{sizeof lote};
std::string grande;

enum class destino { desconhecido, interativo, redirecionado };
destino saida = destino::desconhecido;

bool interativa() {
  if (saida == destino::desconhecido) {
    saida = nativo::saida_interativa() ? destino::interativo : destino::redirecionado;
  }
  return saida == destino::interativo;
}

[[noreturn]] void falhar(std::error_code ec) {
  throw falha({}, erro_sistema{operacao::escrever_saida_padrao, ec});
}

// As linhas que faltam escrever. Nunca além do lote, nem se outro estouro
// tiver alcançado as contagens: o tratador de uma queda as lê, e não deve
// escrever memória alheia.
std::string_view pendentes() noexcept {
  const std::size_t p = std::min(prontos.load(), limite.load());
  const std::size_t e = std::min(escritos.load(), p);
  return {origem.load() + e, p - e};
}

// Esvaziado, o lote volta a ser onde estão as linhas.
void recomecar() noexcept {
  prontos.store(0);
  escritos.store(0);
  origem.store(lote);
  limite.store(sizeof lote);
}

// Escreve as linhas completas que faltam, uma parte de cada vez; o lote
// fica vazio, também numa falha (as linhas recusadas não voltam).
std::error_code esvaziar() noexcept {
  for (;;) {
    const adiamento durante_a_escrita;
    const std::string_view resta = pendentes();
    if (resta.empty()) {
      recomecar();
      return {};
    }
    std::size_t n = 0;
    if (const auto ec = nativo::escrever_parte(resta, n)) {
      recomecar();
      return ec;
    }
    escritos.store(escritos.load() + std::min(n, resta.size()));
  }
}

// As colunas da linha passageira na tela; zero sem ela. Muda sob um
// adiamento da interrupção, e o tratador a lê.
std::atomic<std::size_t> passageira{0};
bool passageira_recusada = false;

void apagar_passageira_na_interrupcao() noexcept {
  if (const std::size_t colunas = passageira.load()) nativo::apagar_passageira(colunas);
}

// Numa interrupção, do tratador: apaga a linha passageira e escreve as
// linhas completas que estão no lote, sem alocar nem travar (pode ter
// interrompido uma escrita no meio).
void descarregar_na_interrupcao() noexcept {
  apagar_passageira_na_interrupcao();
  const std::string_view resta = pendentes();
  if (resta.empty()) return;
  escritos.store(escritos.load() + resta.size());
  nativo::escrever_saida_na_interrupcao(resta);
}

}  // namespace

void preparar() {
  nativo::preparar();
  sistema::interrupcao::ao_interromper(descarregar_na_interrupcao);
}

linha_saida::linha_saida(std::string_view linha) {
  // A linha passageira sai da tela antes de qualquer linha que fica.
  apagar_passageira();
  const std::string_view fim = nativo::fim_de_linha;
  const std::size_t tamanho = linha.size() + fim.size();
  std::size_t n = std::min(prontos.load(), sizeof lote);
  if (tamanho > sizeof lote - n) {
    if (const auto ec = esvaziar()) falhar(ec);
    n = 0;
  }
  if (tamanho > sizeof lote) {
    grande.assign(linha);
    grande += fim;
    grande_ = true;
    return;
  }
  // Depois das linhas prontas, onde nem a interrupção nem a escrita do lote
  // a leem antes da confirmação.
  std::memcpy(lote + n, linha.data(), linha.size());
  std::memcpy(lote + n + linha.size(), fim.data(), fim.size());
  fim_ = n + tamanho;
}

void linha_saida::confirmar() noexcept {
  if (!grande_) {
    prontos.store(fim_);
    return;
  }
  // O lote está vazio: a linha grande toma o lugar dele até sair.
  origem.store(grande.data());
  limite.store(grande.size());
  prontos.store(grande.size());
}

void linha_saida::escrever() {
  if (!grande_ && !interativa()) return;
  if (const auto ec = esvaziar()) falhar(ec);
}

void escrever_linha_saida(std::string_view linha) {
  linha_saida l(linha);
  l.confirmar();
  l.escrever();
}

void descarregar() {
  if (const auto ec = esvaziar()) falhar(ec);
}

void escrever_linha_erro(std::string_view linhas) {
  apagar_passageira();
  // Uma saída padrão que recusa o lote não cala o diagnóstico.
  [[maybe_unused]] const auto recusa = esvaziar();
  // Cada linha com o fim de linha do sistema (CR LF no Windows).
  while (true) {
    const std::size_t fim = linhas.find('\n');
    if (nativo::escrever_linha_erro(linhas.substr(0, fim)) || fim == std::string_view::npos) break;
    linhas.remove_prefix(fim + 1);
  }
}

bool saida_interativa() { return interativa(); }

void escrever_passageira(std::string_view texto, std::size_t colunas) {
  if (passageira_recusada || !interativa()) return;
  // Na tela, ela vem depois das linhas que saíram antes dela.
  if (!pendentes().empty()) descarregar();
  const adiamento durante_a_escrita;
  const std::size_t antes = passageira.load();
  // Uma queda no meio da escrita apaga o que quer que tenha saído.
  passageira.store(std::max(antes, colunas));
  if (nativo::escrever_passageira(texto, antes)) {
    passageira_recusada = true;
    return;
  }
  passageira.store(colunas);
}

void apagar_passageira() noexcept {
  const std::size_t colunas = passageira.load();
  if (colunas == 0) return;
  const adiamento durante_a_escrita;
  nativo::apagar_passageira(colunas);
  passageira.store(0);
}

void aguardar_se_janela_propria() noexcept {
  nativo::aguardar_se_janela_propria("Tecle Enter para fechar esta janela.");
}

}  // namespace console
