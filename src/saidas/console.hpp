// A saída padrão e a de erro. Num console ou terminal, cada linha sai inteira
// e na hora. Redirecionadas para um arquivo ou pipe, as linhas da saída
// padrão saem juntas, em lotes, como numa ferramenta de linha de comando
// qualquer, sem uma escrita por arquivo convertido; mas sempre antes de uma
// linha da saída de erro (a linha de um arquivo convertido aparece antes do
// diagnóstico de uma falha posterior), no fim da execução e numa
// interrupção.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// Antes de tudo, antes de instalar a interrupção: prepara os fluxos padrão
// (sistema::console::preparar) e registra na interrupção a escrita das
// linhas que ainda estiverem no lote.
void preparar();

// Uma linha de progresso (texto UTF-8, sem o fim de linha) que sai com o
// nome da sua saída, em três tempos. Criada antes do nome, ela ganha o seu
// lugar no lote (o lote sai antes, se ela não cabe nele). Confirmada no mesmo
// passo indivisível em que a saída recebe o nome, ela passa a ser das linhas
// que uma interrupção escreve: nenhuma saída nomeada fica sem a sua linha, e
// nenhuma linha sai sem a sua saída. Escrita depois do passo, ela sai na
// hora num console; redirecionada, fica no lote. Uma de cada vez, e nada
// mais escreve na saída padrão entre a criação e a confirmação.
class linha_saida {
 public:
  explicit linha_saida(std::string_view linha);
  linha_saida(const linha_saida&) = delete;
  linha_saida& operator=(const linha_saida&) = delete;

  // Só cópias de memória: cabe num passo indivisível.
  void confirmar() noexcept;

  // Uma saída que recusa a linha é uma falha (redirecionada, quando o lote
  // sai).
  void escrever();

 private:
  std::size_t fim_ = 0;  // onde a linha acaba no lote
  bool grande_ = false;  // maior que o lote: espera à parte, e sai sozinha
};

// Escreve a linha (texto UTF-8, sem o fim de linha) na saída padrão, sem
// saída a nomear junto (a mensagem de fecho).
void escrever_linha_saida(std::string_view linha);

// Escreve o que ainda está no lote das linhas; uma saída que o recusa é uma
// falha. `main` o chama depois da mensagem de fecho.
void descarregar();

// Escreve a linha na saída de erro, depois das linhas que ainda estão no
// lote da saída padrão; se nem isso for possível, não há a quem avisar. Um
// diagnóstico de várias linhas vem com elas separadas por LF.
void escrever_linha_erro(std::string_view linhas);

// A linha passageira (saidas/andamento.hpp) só aparece num console ou
// terminal, direto nele, depois das linhas que estiverem no lote, e some
// antes de toda linha da saída padrão e da de erro, e numa interrupção.
bool saida_interativa();

// Mostra `texto`, de até `colunas` colunas, no lugar da linha passageira
// anterior. Uma recusa não é uma falha (as linhas de verdade dizem se a saída
// recusa): a linha passageira não aparece mais na execução.
void escrever_passageira(std::string_view texto, std::size_t colunas);

// Apaga a linha passageira, se há uma na tela.
void apagar_passageira() noexcept;

// Chamada ao fim da execução, depois da mensagem de fecho ou do diagnóstico:
// num console aberto só para o programa (no Windows, depois de um duplo
// clique no .exe), pede um Enter antes que a janela feche com ele
// (sistema::console::aguardar_se_janela_propria).
void aguardar_se_janela_propria() noexcept;

}  // namespace console
