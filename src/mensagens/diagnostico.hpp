// O único lugar que põe as falhas em palavras: uma linha em português que
// começa pelo nome do programa, diz o que falhou, nomeia o caminho e, para os
// erros mais comuns de quem usa o programa, diz o que fazer.
#pragma once

#include <optional>
#include <string>

#include "mensagens/falha.hpp"

namespace diagnostico {

// Com `restante`, o temporário que a falha deixou para trás, nomeado no fim.
std::string descrever(const falha& f,
                      const std::optional<temporario_restante>& restante = std::nullopt);

// Para o que não chega como falha do programa, sem caminho conhecido.
std::string descrever_sem_memoria();
std::string descrever_inesperada(const char* o_que);

}  // namespace diagnostico
