// As duas metades da conversão de um arquivo: ler o texto em UTF-8 e gravá-lo
// na página de código ANSI. O texto passa de uma à outra em pedaços, por
// áreas de tamanho fixo reaproveitadas de arquivo em arquivo: nada cresce com
// o arquivo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "entradas/leitura.hpp"
#include "mensagens/falha.hpp"
#include "saidas/andamento.hpp"
#include "saidas/pasta_saida.hpp"
#include "saidas/temporario.hpp"
#include "sistema/arquivos.hpp"
#include "tamanhos.hpp"
#include "texto/area_conversao.hpp"
#include "texto/codificador.hpp"
#include "texto/utf8.hpp"

// A área em que cada pedaço de um arquivo é lido e decodificado: uma para a
// execução inteira.
class area_leitura {
 public:
  // Antes do lugar em que cada leitura cai, cabem os bytes que um pedaço
  // deixa para o seguinte (um CR e um caractere incompleto, no máximo 4).
  static constexpr std::size_t margem = 64;

  area_leitura() : memoria_(std::make_unique_for_overwrite<memoria>()) {}

  // O lugar em que cada leitura cai, com tamanhos::pedaco_leitura bytes, e
  // `margem` bytes antes dele.
  char* leituras() const { return memoria_->bytes + margem; }

 private:
  struct alignas(64) memoria {
    char bytes[margem + tamanhos::pedaco_leitura];
  };
  std::unique_ptr<memoria> memoria_;
};

// O texto UTF-8 de um arquivo aberto, lido em pedaços pela área de leitura.
// Cada pedaço acaba entre dois caracteres, e nunca entre um CR e um LF: os
// bytes de um caractere cortado no fim da leitura, e um CR logo antes dele,
// ficam para o pedaço seguinte. Quem converte um pedaço o decodifica no
// próprio lugar.
class leitor_utf8 {
 public:
  leitor_utf8(const std::filesystem::path& caminho, sistema::arquivo arquivo,
              const sistema::estado_arquivo& aberto, area_leitura& area)
      : leitura_(caminho, std::move(arquivo), aberto), area_(area) {}

  // O caminho de onde o texto é lido, que as falhas da gravação nomeiam.
  const std::filesystem::path& caminho() const { return leitura_.caminho(); }

  // Quantos bytes do arquivo já foram lidos.
  std::uint64_t lidos() const { return lidos_; }

  // O pedaço seguinte como foi lido, que vale até a próxima chamada; nada no
  // fim do arquivo. Uma recusa da leitura e um arquivo que muda enquanto é
  // lido são falhas.
  struct pedaco {
    char* dados;
    std::size_t tamanho;
  };
  std::optional<pedaco> proximo();

  // O erro de UTF-8 `r` da decodificação do último pedaço, como falha, só
  // depois de lido o arquivo até o fim: uma recusa da leitura ou um arquivo
  // que mudou enquanto era lido vêm antes dele. `pagina` é a página de código para
  // a qual o texto seria convertido (a dica de um arquivo que já está nela).
  [[noreturn]] void recusar_utf8(const utf8::resultado_decodificacao& r, unsigned pagina);

  // Um ponto do texto: o caractere que começa em `deslocamento` do último
  // pedaço, já decodificado.
  struct ponto {
    std::uint64_t inicio_pedaco;  // em bytes do arquivo
    utf8::posicao no_pedaco;
  };
  ponto marcar(std::size_t deslocamento) const;

  // A linha e a coluna do ponto, contadas do começo do arquivo. Só numa
  // falha, e depois de lido o arquivo até o fim: relê o que vem antes do
  // pedaço do ponto. Com `varios_bytes_antes`, diz também se o que vem antes
  // do pedaço tem um caractere de vários bytes (a mesma releitura).
  utf8::posicao posicao(const ponto& p, bool* varios_bytes_antes = nullptr);

  // O mesmo para vários pontos, em ordem no arquivo, numa releitura só:
  // posicoes[i] é a de pontos[i]; `varios_bytes_antes`, do último.
  void posicoes(std::span<const ponto> pontos, std::span<utf8::posicao> posicoes,
                bool* varios_bytes_antes = nullptr);

  // O caractere logo antes do pedaço do ponto, relido do arquivo (um fim de
  // linha é LF); 0 no começo do arquivo. Só depois de lido o arquivo até o
  // fim.
  char32_t caractere_antes(const ponto& p);

 private:
  void guardar_inicio(const char* dados, std::size_t n);

  entradas::leitura leitura_;
  area_leitura& area_;
  std::uint64_t lidos_ = 0;          // bytes lidos do arquivo até aqui
  std::uint64_t inicio_pedaco_ = 0;  // em bytes do arquivo
  const char* pedaco_ = nullptr;     // o último pedaço
  std::size_t disponiveis_ = 0;      // o último pedaço com os bytes que deixou ao seguinte
  const char* deixados_ = nullptr;   // os bytes que o último pedaço deixou para o seguinte
  std::size_t quantos_deixados_ = 0;
  // O começo do arquivo como foi lido, antes de decodificado, para que o
  // diagnóstico reconheça um arquivo em UTF-16.
  char inicio_[amostra_inicio];
  std::size_t tamanho_inicio_ = 0;
};

// O texto do arquivo aberto de `caminho`, examinado ao ser aberto em
// `aberto`, lido em pedaços da `area` conforme a gravação os pede; o arquivo
// fica aberto até o leitor ser destruído.
leitor_utf8 ler_arquivo_utf8(const std::filesystem::path& caminho, sistema::arquivo arquivo,
                             const sistema::estado_arquivo& aberto, area_leitura& area);

// Escreve o texto na página de código de `codificador`, cada LF como CR LF,
// num temporário da pasta de saída `destino` para a saída `caminho`,
// pedaço a pedaço pela `area`. Depois do primeiro caractere sem equivalente
// exato, nada mais é codificado, mas o texto é lido e conferido até o fim:
// um erro de UTF-8 adiante prevalece. Numa falha qualquer, o temporário é
// descartado. A cada pedaço, `andamento` sabe quanto já foi lido. O
// temporário inteiro, ainda sem o nome da saída.
std::unique_ptr<saidas::temporario> escrever_arquivo_ansi(
    const std::filesystem::path& caminho, leitor_utf8& texto,
    const pagina_codigo::codificador& codificador, const area_conversao& area,
    saidas::pasta& destino, saidas::andamento& andamento);

// O mesmo, e o temporário recebe logo o nome da saída, pela regra da pasta
// de saída `destino` (pasta::manter), sem esperar o dispositivo: nada é
// criado nem alterado numa falha.
void gravar_arquivo_ansi(const std::filesystem::path& caminho, leitor_utf8& texto,
                         const pagina_codigo::codificador& codificador, const area_conversao& area,
                         saidas::pasta& destino);
