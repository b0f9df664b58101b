#include "saidas/temporario.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "mensagens/falha.hpp"
#include "mensagens/recusa.hpp"
#include "sistema/interrupcao.hpp"

namespace fs = std::filesystem;

namespace saidas {

namespace {

// O nome de um temporário: reconhecível como deste programa, com o número do
// processo (só informa quem o criou) e um número ao acaso, novo a cada
// temporário. Um nome nunca volta a ser usado: quem toma por sobra um
// temporário que acabou de ser renomeado só pode remover um nome que já não
// existe.
constexpr std::string_view prefixo = ".utf8_para_ansi-";
constexpr std::string_view sufixo = ".tmp";

std::uint64_t numero_ao_acaso() {
  static std::uint64_t estado = [] {
    std::random_device acaso;
    return (std::uint64_t{acaso()} << 32) ^ acaso();
  }();
  // splitmix64: cada chamada, um número novo e bem misturado.
  std::uint64_t z = (estado += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

fs::path novo_nome() {
  static const std::uint64_t processo = sistema::numero_do_processo();
  char meio[48];
  std::snprintf(meio, sizeof meio, "%llu-%016llx", static_cast<unsigned long long>(processo),
                static_cast<unsigned long long>(numero_ao_acaso()));
  return std::string(prefixo) + meio + std::string(sufixo);
}

// Quantos nomes tentar quando outra execução toma o nome no instante entre a
// criação e a trava (ou alguém cria um arquivo com o mesmo nome ao acaso).
constexpr int tentativas = 8;

}  // namespace

std::optional<temporario_restante> temporario::ultimo_nao_removido;

bool nome_de_temporario(const fs::path& nome) {
  const auto& s = nome.native();
  if (s.size() < prefixo.size() + 18 + sufixo.size()) return false;
  if (!std::equal(prefixo.begin(), prefixo.end(), s.begin()) ||
      !std::equal(sufixo.begin(), sufixo.end(), s.end() - static_cast<long>(sufixo.size()))) {
    return false;
  }
  const std::size_t inicio = prefixo.size();
  const std::size_t fim = s.size() - sufixo.size();
  const std::size_t traco = s.find('-', inicio);
  if (traco == fs::path::string_type::npos || traco == inicio || traco - inicio > 20 ||
      fim - traco - 1 != 16) {
    return false;
  }
  for (std::size_t i = inicio; i < fim; ++i) {
    const auto c = s[i];
    const bool digito = c >= '0' && c <= '9';
    if (i < traco ? !digito : i > traco && !(digito || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

temporario::temporario(const fs::path& pasta, const fs::path& saida)
    : pasta_(pasta), saida_(saida) {
  // Onde o sistema deixa, o texto vai para um arquivo ainda sem nome: se o
  // processo morre no meio, não sobra nada.
  const std::error_code ec = sistema::criar_anonimo(pasta_, arquivo_);
  if (!ec) return;
  if (ec != std::errc::not_supported) recusar(saida_, operacao::gravar_arquivo, ec);
  criar_nomeado();
}

void temporario::criar_nomeado() {
  std::error_code ec;
  for (int i = 0; i < tentativas; ++i) {
    fs::path nome = pasta_ / novo_nome();
    {
      // Vigiado no mesmo passo em que o nome passa a existir: uma
      // interrupção antes da criação não tem o que remover, e uma depois (ou
      // durante, antes de o resultado ser visto) encontra-o vigiado. Um nome
      // que já existia nunca é vigiado: é de outro.
      const sistema::interrupcao::passo_indivisivel criado_e_vigiado;
      ec = sistema::criar_exclusivo(nome, arquivo_);
      if (ec == std::errc::file_exists) continue;
      // Criado, mesmo que algo tenha falhado depois: é deste temporário, e é
      // ele que o remove.
      if (arquivo_.aberto()) {
        nome_ = std::move(nome);
        if (!sistema::interrupcao::vigiar(nome_, arquivo_))
          falhar(std::make_error_code(std::errc::filename_too_long));
      }
    }
    if (ec) break;
    conhecer_identidade();
    return;
  }
  falhar(ec);
}

temporario::~temporario() {
  if (mantido_) return;
  // Destruído no caminho de uma falha que não é dele (a entrada que não se
  // converte, a saída que não pode ser substituída): ela já sobe até a
  // entrada do programa, que acrescenta ao diagnóstico o que sobrou aqui.
  if (const auto ec = remover_nome()) {
    ultimo_nao_removido.emplace(temporario_restante{std::move(nome_), ec});
  }
}

void temporario::conhecer_identidade() {
  sistema::estado_arquivo e;
  if (const auto ec = sistema::examinar(arquivo_, e)) falhar(ec);
  identidade_ = e.identidade;
}

bool temporario::descartar() noexcept {
  // Tentado uma vez só: o destrutor que vem depois de uma falha já não tem
  // o que remover.
  const bool removido = !remover_nome();
  nome_.clear();
  return removido;
}

std::error_code temporario::remover_nome() noexcept {
  // Sem vigia antes de fechar: o tratador nunca usa um handle já fechado.
  if (nome_.empty()) {
    [[maybe_unused]] const auto fechamento = arquivo_.fechar();
    return {};
  }
  // O nome sai ainda vigiado e com a trava, onde o sistema deixa (no POSIX):
  // nenhuma outra execução o vê sem dono, e uma interrupção, que espera o
  // passo, encontra-o removido e já não vigiado. No Windows, o próprio
  // temporário não deixa remover o nome enquanto está aberto: fechado antes,
  // no mesmo passo, e outra execução que o tome por sobra nesse instante só
  // adianta a remoção.
  std::error_code ec;
  {
    const sistema::interrupcao::passo_indivisivel removido_e_esquecido;
    ec = sistema::remover(nome_);
    if (ec && !sistema::nao_existe(ec)) {
      [[maybe_unused]] const auto fechamento = arquivo_.fechar();
      ec = sistema::remover(nome_);
    }
    sistema::interrupcao::esquecer();
  }
  [[maybe_unused]] const auto fechamento = arquivo_.fechar();
  if (ec && !sistema::nao_existe(ec)) return ec;
  return {};
}

void temporario::remover() {
  const fs::path nome = nome_;
  const std::error_code ec = remover_nome();
  nome_.clear();
  if (ec) throw falha(saida_, erro_sistema{operacao::gravar_arquivo, ec, true, false, nome});
}

void temporario::falhar(std::error_code ec) {
  const fs::path nome = nome_;
  if (descartar() || nome.empty()) recusar(saida_, operacao::gravar_arquivo, ec);
  throw falha(saida_, erro_sistema{operacao::gravar_arquivo, ec, true, false, nome});
}

void temporario::falhar_na_escrita(std::error_code ec) {
  const fs::path nome = nome_;
  const bool removido = descartar();
  throw falha(saida_, erro_sistema{operacao::gravar_arquivo, ec, true, removido, nome});
}

void temporario::escrever(std::string_view bytes) {
  if (const auto ec = sistema::escrever_tudo(arquivo_, bytes)) falhar_na_escrita(ec);
  // Um arquivo grande começa a ir para o dispositivo enquanto é escrito: o
  // descarregamento antes do nome só espera o fim.
  constexpr std::uint64_t passo_descarga = std::uint64_t{8} << 20;
  if ((tamanho_ + bytes.size()) / passo_descarga != tamanho_ / passo_descarga) {
    sistema::iniciar_descarga(arquivo_);
  }
  tamanho_ += bytes.size();
}

void temporario::descarregar() {
  if (const auto ec = sistema::descarregar(arquivo_)) falhar_na_escrita(ec);
}

void temporario::confirmar() {
  if (confirmado_) return;
  if (const auto ec = sistema::confirmar_escrita(arquivo_)) falhar_na_escrita(ec);
  confirmado_ = true;
}

bool temporario::manter_sem_substituir(const junto_do_nome& junto) {
  std::error_code ec;
  if (nome_.empty()) {
    // O caso comum, a primeira conversão: o arquivo completo recebe o nome
    // de uma vez.
    std::error_code fechamento;
    bool removido = false;
    {
      const sistema::interrupcao::passo_indivisivel nomeado;
      ec = sistema::dar_nome(arquivo_, saida_);
      if (ec == std::errc::file_exists) return false;
      if (ec) falhar(ec);
      mantido_ = true;
      // Os erros adiados de escrita aparecem no fechamento: o arquivo com o
      // nome da saída está incompleto, e sai no mesmo passo, sem linha.
      fechamento = arquivo_.fechar();
      if (fechamento) {
        removido = !sistema::remover(saida_);
      } else {
        junto();
      }
    }
    if (fechamento) {
      throw falha(saida_, erro_sistema{operacao::gravar_arquivo, fechamento, true, removido});
    }
    return true;
  }
  confirmar();
  if (!renomear_para_a_saida(false, junto)) return false;
  [[maybe_unused]] const auto fechamento = arquivo_.fechar();
  return true;
}

bool temporario::renomear_para_a_saida(bool substituir, const junto_do_nome& junto) {
  // A saída ganha o nome e o temporário deixa de ser vigiado no mesmo passo:
  // uma interrupção nunca remove a saída nova, e nunca acha a saída sem o
  // que vem junto com o nome.
  const sistema::interrupcao::passo_indivisivel nomeado;
  const std::error_code ec = sistema::renomear(arquivo_, nome_, saida_, substituir);
  if (!substituir && ec == std::errc::file_exists) return false;
  if (ec) falhar(ec);
  sistema::interrupcao::esquecer();
  mantido_ = true;
  junto();
  return true;
}

const fs::path& temporario::nomear() {
  if (!nome_.empty()) return nome_;
  // Travado antes de ter nome: nenhuma outra execução o vê sem dono.
  if (const auto ec = sistema::travar(arquivo_)) falhar(ec);
  conhecer_identidade();
  std::error_code ec;
  for (int i = 0; i < tentativas; ++i) {
    fs::path nome = pasta_ / novo_nome();
    // Vigiado no mesmo passo em que recebe o nome, como o que nasce com ele.
    const sistema::interrupcao::passo_indivisivel nomeado_e_vigiado;
    ec = sistema::dar_nome(arquivo_, nome);
    if (ec == std::errc::file_exists) continue;
    if (ec) break;
    nome_ = std::move(nome);
    if (!sistema::interrupcao::vigiar(nome_, arquivo_))
      falhar(std::make_error_code(std::errc::filename_too_long));
    return nome_;
  }
  falhar(ec);
}

void temporario::herdar_atributos(const fs::path& antigo, const sistema::estado_arquivo& e) {
  if (const auto ec = sistema::herdar_atributos(arquivo_, antigo, e)) falhar(ec);
}

void temporario::manter_substituindo(const junto_do_nome& junto) {
  nomear();
  confirmar();
  renomear_para_a_saida(true, junto);
  [[maybe_unused]] const auto fechamento = arquivo_.fechar();
}

}  // namespace saidas
