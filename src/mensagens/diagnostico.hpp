// O único lugar que põe as falhas em palavras: uma linha em português que
// começa pelo nome do programa, diz o que falhou, nomeia o caminho e, para os
// erros mais comuns de quem usa o programa, diz o que fazer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "mensagens/falha.hpp"

namespace diagnostico {

// Com `restante`, o temporário que a falha deixou para trás, nomeado no fim.
// Com `saida_antiga`, o caminho da saída de uma entrada que falhou, onde
// ficou um arquivo de antes desta execução: nomeado na primeira linha, para
// que ninguém o tome pela conversão que não aconteceu (só nas falhas que
// deixam a saída como estava, não nas que já dizem o que está lá).
std::string descrever(const falha& f,
                      const std::optional<temporario_restante>& restante = std::nullopt,
                      const std::optional<std::filesystem::path>& saida_antiga = std::nullopt);

// Para o que não chega como falha do programa, sem caminho conhecido.
std::string descrever_sem_memoria();
std::string descrever_inesperada(const char* o_que);

}  // namespace diagnostico
