// Uma sonda da tabela de motivos do Windows para teste_windows.py: para cada
// código do Windows dado na linha de comando, escreve uma linha "código:
// motivo" em UTF-8, como o diagnóstico o diria.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "mensagens/motivos.hpp"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const int codigo = std::atoi(argv[i]);
    const std::string linha =
        std::to_string(codigo) + ": " + motivos::descrever({codigo, std::system_category()}) + "\n";
    std::fwrite(linha.data(), 1, linha.size(), stdout);
  }
  return 0;
}
