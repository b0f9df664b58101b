// A saída padrão e a de erro. Num console ou terminal, cada linha sai inteira
// e na hora. Redirecionadas para um arquivo ou pipe, as linhas da saída
// padrão saem juntas, em lotes, como numa ferramenta de linha de comando
// qualquer, sem uma escrita por arquivo convertido; mas sempre antes de uma
// linha da saída de erro (a linha de um arquivo convertido aparece antes do
// diagnóstico de uma falha posterior), no fim da execução e numa
// interrupção.
#pragma once

#include <string_view>

namespace console {

// Antes de tudo, antes de instalar a interrupção: prepara os fluxos padrão
// (sistema::console::preparar) e registra na interrupção a escrita das
// linhas que ainda estiverem no lote.
void preparar();

// Escreve a linha (texto UTF-8, sem o fim de linha) na saída padrão. Uma
// saída que recusa a linha é uma falha (redirecionada, quando o lote sai).
void escrever_linha_saida(std::string_view linha);

// Escreve o que ainda está no lote das linhas; uma saída que o recusa é uma
// falha. `main` o chama depois da mensagem de fecho.
void descarregar();

// Escreve a linha na saída de erro, depois das linhas que ainda estão no
// lote da saída padrão; se nem isso for possível, não há a quem avisar. Um
// diagnóstico de várias linhas vem com elas separadas por LF.
void escrever_linha_erro(std::string_view linhas);

// Chamada ao fim da execução, depois da mensagem de fecho ou do diagnóstico:
// num console aberto só para o programa (no Windows, depois de um duplo
// clique no .exe), pede um Enter antes que a janela feche com ele
// (sistema::console::aguardar_se_janela_propria).
void aguardar_se_janela_propria() noexcept;

}  // namespace console
