// A saída padrão e a de erro. Cada linha sai inteira e na hora, antes que o
// programa siga: a linha de um arquivo convertido aparece antes do diagnóstico
// de uma falha posterior, também quando a saída vai para um arquivo ou pipe.
#pragma once

#include <string_view>

namespace console {

// Escreve a linha (texto UTF-8, sem o fim de linha) na saída padrão. Uma
// saída que recusa a linha é uma falha.
void escrever_linha_saida(std::string_view linha);

// Escreve a linha na saída de erro; se nem isso for possível, não há a quem
// avisar.
void escrever_linha_erro(std::string_view linha);

// Chamada ao fim da execução, depois da mensagem de fecho ou do diagnóstico.
// Num console aberto só para o programa (no Windows, depois de um duplo clique
// no .exe), a janela fecharia com ele antes que alguém lesse o que ficou nela:
// pede um Enter e o espera. Num console compartilhado com um shell, com
// qualquer saída ou entrada redirecionada, ou sem console, não faz nada.
void aguardar_se_janela_propria() noexcept;

}  // namespace console
