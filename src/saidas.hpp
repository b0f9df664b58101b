// A pasta de saída de uma execução. Cada saída é gravada por inteiro num
// temporário da própria pasta e só então, completa e fechada, recebe o seu
// nome, por um rename por cima do que estiver lá: a qualquer instante, e
// depois de qualquer interrupção, o nome tem a saída antiga inteira ou a nova
// inteira, e nada é gravado através de um link. Aqui também fica a regra de
// que nenhuma saída atinge um arquivo que uma entrada lê, nem outra saída da
// mesma execução.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sistema_arquivos.hpp"

namespace saidas {

class pasta {
 public:
  // `entradas` é a listagem da pasta de entrada; deve viver tanto quanto
  // esta pasta. Remove os temporários deixados por execuções que não
  // terminaram (um SIGKILL, uma queda de energia).
  pasta(std::filesystem::path caminho, const std::filesystem::path& pasta_entrada,
        const std::vector<sistema::entrada_pasta>& entradas);
  pasta(const pasta&) = delete;
  pasta& operator=(const pasta&) = delete;

 private:
  friend class gravacao;

  // Remove as sobras e guarda os nomes que já estão na pasta.
  void conhecer_existentes();
  void conhecer_entradas(const std::filesystem::path& pasta_entrada);
  // Se a pasta tinha, no começo da execução, exatamente este nome.
  bool existia(const std::filesystem::path& caminho) const;
  // Antes de substituir o que está no caminho: nada que uma entrada leia,
  // nenhuma saída já gravada nesta execução, nenhuma pasta, nenhum arquivo
  // somente leitura.
  void conferir_existente(const std::filesystem::path& caminho);
  // Com o temporário recém-criado: a pasta distingue maiúsculas de
  // minúsculas?
  void conhecer_caixa();
  // Uma saída gravada. Sem a identidade (a saída nova, que recebeu o nome
  // sem nada no caminho), ela só é examinada se uma gravação posterior
  // encontrar algo no seu caminho.
  void registrar(const std::filesystem::path& caminho,
                 const std::optional<sistema::identidade_arquivo>& i);
  void conhecer_pendentes();
  void lembrar_sem_caixa(const std::filesystem::path& nome);

  std::filesystem::path caminho_;
  std::filesystem::path temporario_;
  const std::vector<sistema::entrada_pasta>& entradas_;
  std::filesystem::path pasta_entrada_;
  // Identidade de cada arquivo que uma entrada lê → a posição da entrada.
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
  // (Só um atalho: o que a pasta tem de fato é conferido na gravação.)
  std::unordered_set<std::filesystem::path::string_type> existentes_;
  // Numa pasta que não distingue maiúsculas, as saídas desta execução também
  // pelo nome sem caixa: onde o sistema não dá a um arquivo a mesma
  // identidade por dois nomes que só diferem na caixa (alguns sistemas de
  // arquivos em espaço de usuário), o nome ainda revela o encontro.
  bool caixa_conhecida_ = false;
  bool sem_caixa_ = false;
  // Nome sem caixa → o nome da saída.
  std::unordered_map<std::string, std::filesystem::path> gravadas_sem_caixa_;
};

// A gravação de uma saída. Sem concluir(), o temporário é removido e a saída
// de mesmo nome fica como estava.
class gravacao {
 public:
  gravacao(pasta& destino, const std::filesystem::path& caminho);
  gravacao(const gravacao&) = delete;
  gravacao& operator=(const gravacao&) = delete;
  ~gravacao();

  void escrever(std::string_view bytes);
  // Fecha o temporário e lhe dá o nome da saída.
  void concluir();

 private:
  [[nodiscard]] bool descartar();
  void conhecer_identidade();

  pasta& destino_;
  const std::filesystem::path& caminho_;
  sistema::descritor descritor_{};
  bool aberto_ = false;
  bool anonimo_ = false;  // ainda sem nome algum
  bool existe_ = false;   // o temporário existe com o seu nome
  std::optional<sistema::identidade_arquivo> identidade_;
};

}  // namespace saidas
