// Num sistema POSIX, um nome é uma sequência de bytes, em UTF-8 ou não.
#include "mensagens/nomes.hpp"

namespace nomes {

std::string mostrar(const std::filesystem::path& caminho) {
  return mostrar_bytes(caminho.native());
}

}  // namespace nomes
