// Fora do Windows, o nome são os próprios bytes, em geral UTF-8: a chave é
// a dobra de caixa simples do Unicode, que guarda como estão os bytes que
// não formam UTF-8.
#include "texto/sem_caixa.hpp"

#include "texto/dobra_caixa.hpp"

namespace nomes {

std::string chave_sem_caixa(const std::filesystem::path& nome) {
  return dobrar_caixa(nome.native());
}

}  // namespace nomes
