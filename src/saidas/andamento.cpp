#include "saidas/andamento.hpp"

#include <algorithm>

#include "mensagens/nomes.hpp"
#include "saidas/console.hpp"
#include "sistema/console.hpp"
#include "texto/utf8.hpp"

namespace saidas {

namespace {

using namespace std::chrono_literals;

// Um arquivo mais rápido que isto nunca mostra a linha.
constexpr auto espera_inicial = 1s;
// O intervalo entre duas escritas da linha.
constexpr auto intervalo = 250ms;

constexpr std::string_view antes_do_nome = "Convertendo: ";
constexpr std::size_t colunas_sem_tamanho = 80;
// O que vem depois do nome, na maior porcentagem: " (100%)".
constexpr std::size_t colunas_da_porcentagem = 7;
constexpr std::string_view reticencias = "…";

std::size_t colunas_de(char inicial) { return static_cast<unsigned char>(inicial) < 0x80 ? 1 : 2; }

}  // namespace

linha_passageira montar_linha_passageira(std::string_view nome, unsigned porcentagem,
                                         std::size_t colunas_tela) {
  if (colunas_tela == 0) colunas_tela = colunas_sem_tamanho;
  // A última coluna fica vazia.
  const std::size_t cabem = colunas_tela - 1;
  const std::size_t fixas = antes_do_nome.size() + colunas_da_porcentagem;
  const std::size_t corte = colunas_de(reticencias[0]);
  if (cabem < fixas + 1 + corte) return {};
  const std::size_t para_o_nome = cabem - fixas;

  // Quanto do nome cabe inteiro, e quanto dele cabe antes das reticências.
  std::size_t colunas = 0;
  std::size_t ate_o_corte = 0;
  std::size_t i = 0;
  for (; i < nome.size(); ++i) {
    if (utf8::continuacao(nome[i])) continue;
    if (colunas + colunas_de(nome[i]) + corte <= para_o_nome) ate_o_corte = i + 1;
    colunas += colunas_de(nome[i]);
    if (colunas > para_o_nome) break;
  }
  linha_passageira r;
  r.texto = antes_do_nome;
  if (colunas <= para_o_nome) {
    r.texto += nome;
  } else {
    // O corte cai depois do último caractere que cabe, com os seus bytes
    // de continuação.
    while (ate_o_corte < nome.size() && utf8::continuacao(nome[ate_o_corte])) ++ate_o_corte;
    r.texto += nome.substr(0, ate_o_corte);
    r.texto += reticencias;
  }
  r.texto += " (" + std::to_string(std::min(porcentagem, 100u)) + "%)";
  r.colunas = 0;
  for (const char c : r.texto) {
    if (!utf8::continuacao(c)) r.colunas += colunas_de(c);
  }
  return r;
}

andamento::andamento(const std::filesystem::path& nome, std::uint64_t tamanho)
    : ativo_(console::saida_interativa()), tamanho_(tamanho) {
  if (!ativo_) return;
  nome_ = nomes::mostrar(nome);
  proxima_ = relogio::now() + espera_inicial;
}

andamento::~andamento() {
  if (na_tela_) console::apagar_passageira();
}

void andamento::mostrar(std::uint64_t lidos) {
  const relogio::time_point agora = relogio::now();
  if (agora < proxima_) return;
  proxima_ = agora + intervalo;
  // Um arquivo que cresce depois de aberto é uma falha da leitura; até
  // ela, a linha fica nos 100%.
  const unsigned porcentagem =
      tamanho_ == 0 ? 100
                    : static_cast<unsigned>(std::min<std::uint64_t>(100, lidos * 100 / tamanho_));
  const std::size_t colunas_tela = sistema::console::colunas_da_saida();
  if (na_tela_ && porcentagem == mostrada_ && colunas_tela == colunas_tela_) return;
  const linha_passageira linha = montar_linha_passageira(nome_, porcentagem, colunas_tela);
  if (linha.texto.empty()) {
    if (na_tela_) console::apagar_passageira();
  } else {
    console::escrever_passageira(linha.texto, linha.colunas);
  }
  na_tela_ = !linha.texto.empty();
  mostrada_ = porcentagem;
  colunas_tela_ = colunas_tela;
}

}  // namespace saidas
