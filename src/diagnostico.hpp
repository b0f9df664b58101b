// O único lugar que põe as falhas em palavras: uma linha em português que
// começa pelo nome do programa, diz o que falhou e nomeia o caminho.
#pragma once

#include <string>

#include "falha.hpp"

namespace diagnostico {

std::string descrever(const falha& f);

// Para o que não é uma falha do programa (falta de memória, por exemplo).
std::string descrever_inesperada(const char* o_que);

}  // namespace diagnostico
