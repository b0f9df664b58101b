// Num sistema POSIX, o nome são os próprios bytes, em geral UTF-8: a chave é
// a dobra de caixa simples do Unicode, que guarda como estão os bytes que
// não formam UTF-8.
#include "sistema/sem_caixa.hpp"

#include "texto/dobra_caixa.hpp"

namespace sistema {

std::string chave_sem_caixa(const std::filesystem::path& nome) {
  return nomes::dobrar_caixa(nome.native());
}

}  // namespace sistema
