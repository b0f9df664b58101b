// O arquivo temporário de uma saída, dono da sua vida inteira: criado na
// pasta de saída (onde o sistema deixa, ainda sem nome; senão, com um nome
// desta execução, travado desde a criação), escrito, e então mantido com o
// nome da saída (substituindo ou não o que houver lá) ou descartado. Enquanto
// tem um nome de temporário, a interrupção o vigia e o remove; mantido ou
// descartado, deixa de ser vigiado. Destruído sem ter sido mantido, ele é
// descartado: uma falha no meio nunca deixa um arquivo pela metade.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "mensagens/falha.hpp"
#include "sistema/arquivos.hpp"

namespace saidas {

// Se o nome tem a forma de um temporário deste programa
// (.utf8_para_ansi-PROCESSO-NUMERO.tmp).
bool nome_de_temporario(const std::filesystem::path& nome);

// O que vem junto com o nome da saída, no mesmo passo indivisível
// (sistema::interrupcao::passo_indivisivel): uma interrupção acha os dois
// feitos ou nenhum. A linha que relata a saída entra no lote aqui. Não falha
// nem espera.
using junto_do_nome = std::function<void()>;

class temporario {
 public:
  // Cria o temporário na pasta `pasta` para a saída `saida`, o caminho que as
  // falhas nomeiam.
  temporario(const std::filesystem::path& pasta, const std::filesystem::path& saida);
  temporario(const temporario&) = delete;
  temporario& operator=(const temporario&) = delete;
  ~temporario();

  const std::filesystem::path& saida() const { return saida_; }

  void escrever(std::string_view bytes);

  // Quantos bytes foram escritos.
  std::uint64_t tamanho() const { return tamanho_; }

  // Se o temporário ainda não tem nome algum: só um com nome é vigiado pela
  // interrupção, e um outro com nome espera que este o deixe.
  bool anonimo() const { return nome_.empty(); }

  // Espera que o conteúdo esteja no dispositivo, antes de o temporário
  // ganhar o nome da saída: uma queda de energia nunca deixa com esse nome
  // um arquivo vazio ou pela metade. Uma recusa é uma falha da saída, e o
  // temporário é descartado.
  void descarregar();

  // Dá ao temporário o nome da saída, se nada tem esse nome, e faz `junto`
  // no mesmo passo. Falso se algo tem: o temporário continua vivo, à espera
  // de manter_substituindo().
  [[nodiscard]] bool manter_sem_substituir(const junto_do_nome& junto);

  // O nome de temporário (o anônimo o recebe agora), que uma substituição
  // pede: só um arquivo com nome pode ser renomeado por cima de outro.
  const std::filesystem::path& nomear();

  // O temporário, que vai substituir `antigo`, recebe o acesso que ele tinha.
  void herdar_atributos(const std::filesystem::path& antigo, const sistema::estado_arquivo& e);

  // Dá ao temporário o nome da saída, por cima do que houver lá, e faz
  // `junto` no mesmo passo.
  void manter_substituindo(const junto_do_nome& junto);

  // A identidade do arquivo, quando já foi pedida ao sistema (todo
  // temporário com nome a tem; o anônimo que recebeu direto o nome da saída,
  // não).
  const std::optional<sistema::identidade_arquivo>& identidade() const { return identidade_; }

  // Remove o temporário agora, sem que falha alguma tenha acontecido (a
  // sonda da pasta de saída); um que não se deixa remover é uma falha que o
  // nomeia.
  void remover();

  // O último temporário que um destrutor não conseguiu remover. Ele é
  // destruído enquanto sobe uma falha que não é dele, e não tem como
  // acrescentar nada a ela: a entrada do programa, que a recebe, pergunta
  // aqui o que sobrou. (Os que falham por si mesmos já dizem isso na própria
  // falha.)
  static const std::optional<temporario_restante>& nao_removido() { return ultimo_nao_removido; }

 private:
  void criar_nomeado();
  void conhecer_identidade();
  void confirmar();
  // Falso só sem substituir, se algo tem o nome da saída.
  bool renomear_para_a_saida(bool substituir, const junto_do_nome& junto);
  [[nodiscard]] bool descartar() noexcept;
  [[nodiscard]] std::error_code remover_nome() noexcept;
  [[noreturn]] void falhar_na_escrita(std::error_code ec);
  [[noreturn]] void falhar(std::error_code ec);

  std::filesystem::path pasta_;
  std::filesystem::path saida_;
  std::filesystem::path nome_;  // vazio enquanto anônimo
  sistema::arquivo arquivo_;
  std::uint64_t tamanho_ = 0;
  bool confirmado_ = false;
  bool mantido_ = false;
  std::optional<sistema::identidade_arquivo> identidade_;
  static std::optional<temporario_restante> ultimo_nao_removido;
};

}  // namespace saidas
