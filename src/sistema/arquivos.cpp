// O que os dois sistemas compartilham sobre as primitivas: ler um arquivo até
// o fim, reservar a memória para ele e as recusas.
#include "sistema/arquivos.hpp"

#include "mensagens/falha.hpp"
#include "mensagens/recusa.hpp"

namespace sistema {

namespace {

bloco_memoria reservar(std::size_t capacidade, const std::filesystem::path& caminho) {
  auto bloco = bloco_memoria::reservar(capacidade);
  if (!bloco) recusar(caminho, operacao::ler_arquivo, std::errc::not_enough_memory);
  return std::move(*bloco);
}

// Fecha o arquivo ao sair do escopo, também numa falha.
struct aberto {
  descritor d;
  ~aberto() { [[maybe_unused]] const auto ec = fechar(d); }
};

}  // namespace

std::error_code escrever_tudo(descritor d, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    std::size_t escritos = 0;
    if (const auto ec = escrever(d, bytes.data(), bytes.size(), escritos)) return ec;
    bytes.remove_prefix(escritos);
  }
  return {};
}

arquivo_lido ler_arquivo_inteiro(const std::filesystem::path& caminho, descritor d,
                                 std::uint64_t tamanho_aberto) {
  const aberto guarda{d};
  if (tamanho_aberto >= SIZE_MAX) {
    recusar(caminho, operacao::ler_arquivo, std::errc::not_enough_memory);
  }

  arquivo_lido r;
  // Um byte além do tamanho da abertura revela, sem outra leitura, que o
  // arquivo cresceu; uma leitura curta que chega a esse tamanho é o fim, sem
  // mais uma chamada só para ouvir zero.
  const auto tamanho = static_cast<std::size_t>(tamanho_aberto);
  const std::size_t capacidade = tamanho + 1;
  r.dados = reservar(capacidade, caminho);
  char* const dados = r.dados.dados();
  while (r.tamanho < capacidade) {
    std::size_t lidos = 0;
    if (const auto ec = ler(d, dados + r.tamanho, capacidade - r.tamanho, lidos)) {
      recusar(caminho, operacao::ler_arquivo, ec);
    }
    if (lidos == 0) break;
    const bool curta = lidos < capacidade - r.tamanho;
    r.tamanho += lidos;
    if (curta && r.tamanho == tamanho) break;
  }
  if (r.tamanho != tamanho) {
    estado_arquivo depois;
    const bool mesmo_tamanho = !examinar(d, depois) && depois.tamanho == tamanho_aberto;
    throw falha(caminho, erro_mudou_na_leitura{mesmo_tamanho});
  }
  return r;
}

}  // namespace sistema
