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

// Antes de tudo: no POSIX, um fluxo padrão fechado por quem iniciou o
// programa (`>&-`) é ocupado por um descritor que recusa a escrita, para que
// nenhum arquivo do programa receba o seu número (e as linhas de progresso
// nunca caiam numa saída gravada) e a saída fechada continue uma falha com
// diagnóstico.
void preparar();

// Escreve a linha (texto UTF-8, sem o fim de linha) na saída padrão. Uma
// saída que recusa a linha é uma falha (redirecionada, quando o lote sai).
void escrever_linha_saida(std::string_view linha);

// Escreve o que ainda está no lote das linhas; uma saída que o recusa é uma
// falha. `main` o chama depois da mensagem de fecho.
void descarregar();

// Numa interrupção, do tratador: escreve as linhas completas que estão no
// lote, sem alocar nem travar (pode ter interrompido uma escrita no meio).
void descarregar_na_interrupcao() noexcept;

// Escreve a linha na saída de erro, depois das linhas que ainda estão no
// lote da saída padrão; se nem isso for possível, não há a quem avisar.
void escrever_linha_erro(std::string_view linha);

// Chamada ao fim da execução, depois da mensagem de fecho ou do diagnóstico.
// Num console aberto só para o programa (no Windows, depois de um duplo clique
// no .exe), a janela fecharia com ele antes que alguém lesse o que ficou nela:
// pede um Enter e o espera. Num console compartilhado com um shell, com
// qualquer saída ou entrada redirecionada, ou sem console, não faz nada.
void aguardar_se_janela_propria() noexcept;

}  // namespace console
