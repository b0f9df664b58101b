// A pasta de saída de uma execução e a regra de que nomes podem ser
// substituídos. Cada saída chega aqui inteira, num temporário
// (temporario.hpp), e só recebe o seu nome depois de conferido o que está no
// caminho: nenhuma saída atinge um arquivo que uma entrada lê, nem outra
// saída da mesma execução, nem um arquivo de outro nome; e, antes da
// primeira, a pasta de saída não é a de entrada por caminho algum.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "saidas/temporario.hpp"
#include "sistema/arquivos.hpp"

namespace saidas {

// O que a regra pergunta ao sistema de arquivos: o exame de um caminho e a
// listagem de uma pasta. Os testes da regra trocam as respostas por
// identidades escritas à mão (links, números reaproveitados, pares de
// caixa), sem montar sistemas de arquivos.
class exames {
 public:
  virtual ~exames() = default;
  [[nodiscard]] virtual std::error_code examinar(const std::filesystem::path& caminho,
                                                 bool seguir_links,
                                                 sistema::estado_arquivo& e) const {
    return sistema::examinar(caminho, seguir_links, e);
  }
  [[nodiscard]] virtual std::error_code listar(const std::filesystem::path& pasta,
                                               std::vector<sistema::entrada_pasta>& e) const {
    return sistema::listar(pasta, e);
  }
  // As respostas do próprio sistema.
  static const exames& do_sistema() {
    static const exames sistema;
    return sistema;
  }
};

class pasta {
 public:
  // `entradas` é a listagem da pasta de entrada; deve viver tanto quanto
  // esta pasta. Remove os temporários deixados por execuções que não
  // terminaram (um SIGKILL, uma queda de energia).
  pasta(std::filesystem::path caminho, const std::filesystem::path& pasta_entrada,
        const std::vector<sistema::entrada_pasta>& entradas,
        const exames& exames = exames::do_sistema());
  pasta(const pasta&) = delete;
  pasta& operator=(const pasta&) = delete;

  const std::filesystem::path& caminho() const { return caminho_; }

  // Dá à saída escrita no temporário o seu nome: direto, se nada o tem;
  // senão, depois de conferir o que está lá, por cima dele; `junto` é feito
  // no mesmo passo que o nome (temporario::junto_do_nome). Uma falha deixa
  // o que estava no caminho como estava, e o temporário é descartado.
  void manter(
      temporario& t, const junto_do_nome& junto = [] {});

  // Antes do primeiro temporário da execução (o de `saida`, o caminho que as
  // falhas nomeiam; depois, nada): a pasta de saída não é a de entrada, por
  // caminho algum. A sonda que o diz é um temporário vigiado pela
  // interrupção, que vigia um só de cada vez: ela vive e sai antes de
  // qualquer outro nascer.
  void conferir_outra_pasta(const std::filesystem::path& saida);

  // Depois da falha de uma entrada de nome `nome`, cuja saída não foi
  // gravada: o caminho da saída, se nele ficou um arquivo que não é desta
  // execução (uma saída antiga, de uma conversão anterior), que alguém
  // poderia tomar pela desta. Nem uma entrada, nem uma saída já gravada
  // agora, nem uma pasta; o que não se deixa examinar também não.
  [[nodiscard]] std::optional<std::filesystem::path> saida_antiga(
      const std::filesystem::path& nome);

  // Os passos da regra, que manter() compõe (públicos para os testes dela):
  //
  // Antes de substituir o que está no caminho: nada que uma entrada leia,
  // nenhuma saída já gravada nesta execução, nenhum arquivo de outro nome,
  // nenhuma pasta, nenhum arquivo somente leitura (que a pasta deixaria
  // substituir, no POSIX, mas que quem o protegeu quer como está). O que está
  // lá, se há algo.
  std::optional<sistema::estado_arquivo> conferir_existente(const std::filesystem::path& caminho);
  // Com um temporário com nome: a pasta distingue maiúsculas de minúsculas?
  void conhecer_caixa(const std::filesystem::path& temporario);
  // Uma saída gravada. Sem a identidade (a saída nova, que recebeu o nome
  // sem nada no caminho), ela só é examinada se uma gravação posterior
  // encontrar algo no seu caminho.
  void registrar(const std::filesystem::path& caminho,
                 const std::optional<sistema::identidade_arquivo>& i);

 private:
  // Remove as sobras e guarda os nomes que já estão na pasta.
  void conhecer_existentes();
  void conhecer_entradas(const std::filesystem::path& pasta_entrada);
  // Se a pasta tinha, no começo da execução, exatamente este nome.
  bool existia(const std::filesystem::path& caminho) const;
  // O arquivo no caminho tem o nome da saída, a caixa à parte (e não é
  // alcançado por um nome curto 8.3 de outro arquivo).
  void conferir_nome(const std::filesystem::path& caminho, const sistema::estado_arquivo& e);
  void conhecer_pendentes();
  void lembrar_sem_caixa(const std::filesystem::path& nome);

  const exames& exames_;
  std::filesystem::path caminho_;
  const std::vector<sistema::entrada_pasta>& entradas_;
  std::filesystem::path pasta_entrada_;
  // Identidade de cada arquivo que uma entrada candidata lê → a posição da
  // entrada.
  std::unordered_map<sistema::identidade_arquivo, std::size_t, sistema::hash_identidade> lidas_;
  // Identidade de cada saída gravada nesta execução → o seu nome (a sua
  // entrada tem o mesmo nome, na pasta de entrada).
  std::unordered_map<sistema::identidade_arquivo, std::filesystem::path, sistema::hash_identidade>
      gravadas_;
  // Os nomes das saídas gravadas cuja identidade ainda não foi pedida ao
  // sistema (a entrada tem o mesmo nome).
  std::vector<std::filesystem::path> pendentes_;
  // Os nomes que a pasta tinha no começo: uma saída que vai substituir um
  // deles segue direto pelo temporário, sem tentar antes o nome ocupado.
  std::unordered_set<std::filesystem::path::string_type> existentes_;
  // Os mesmos nomes sem caixa, feitos só quando um caminho ocupado não está
  // entre eles exatamente (uma saída antiga de outra caixa, um nome curto).
  std::unordered_set<std::string> existentes_sem_caixa_;
  bool existentes_sem_caixa_feitos_ = false;
  bool outra_pasta_conferida_ = false;
  // Numa pasta que não distingue maiúsculas, as saídas desta execução também
  // pelo nome sem caixa: onde o sistema não dá a um arquivo a mesma
  // identidade por dois nomes que só diferem na caixa (alguns sistemas de
  // arquivos em espaço de usuário), o nome ainda revela o encontro.
  bool caixa_conhecida_ = false;
  bool sem_caixa_ = false;
  // Nome sem caixa → o nome da saída.
  std::unordered_map<std::string, std::filesystem::path> gravadas_sem_caixa_;
};

}  // namespace saidas
