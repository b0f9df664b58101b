// Fora do Windows a página é a windows-1252, e a troca sugerida é a base da
// decomposição do Unicode que ela tem (decomposicao.hpp).
#include "texto/codificador.hpp"
#include "texto/decomposicao.hpp"

namespace pagina_codigo {

std::string codificador::troca_sugerida(char32_t caractere) const {
  std::string r;
  const char32_t base = decomposicao::base_1252(caractere);
  if (base != 0 && tem(base)) utf8::acrescentar(r, base);
  return r;
}

}  // namespace pagina_codigo
