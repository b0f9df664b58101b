// Os laços em blocos sem instruções vetoriais: cada teste de bloco examina os
// 16 bytes um a um. Roda em qualquer processador, e é a referência com que as
// implementações vetoriais são comparadas nos testes e no fuzzing.
#include <cstring>

#include "texto/blocos/blocos.hpp"

namespace {

struct ops_portatil {
  static constexpr std::size_t W = 16;
  static constexpr bool vetorial = false;

  struct bloco {
    unsigned char b[W];
  };

  static bloco carregar(const unsigned char* p) {
    bloco r;
    std::memcpy(r.b, p, W);
    return r;
  }
  static void guardar(unsigned char* p, const bloco& x) { std::memcpy(p, x.b, W); }

  static mascara entre(const bloco& x, unsigned char de, unsigned char ate) {
    mascara m = 0;
    for (std::size_t k = 0; k < W; ++k) {
      if (x.b[k] >= de && x.b[k] <= ate) m |= mascara{1} << k;
    }
    return m;
  }
  static mascara iguais(const bloco& x, unsigned char c) { return entre(x, c, c); }
  static mascara altos(const bloco& x) { return entre(x, 0x80, 0xFF); }
};

}  // namespace

namespace implementacao {

extern const funcoes portatil = {
    "portátil",
    "portatil",
    decodificar<ops_portatil>,
    decodificar_e_procurar<ops_portatil>,
    procurar<ops_portatil>,
    codificar<ops_portatil>,
    3 * ops_portatil::W,
    converter<ops_portatil>,
    converter_dois_bytes<ops_portatil>,
};

}  // namespace implementacao
