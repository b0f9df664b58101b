#include "sistema/caminho_guardado.hpp"

#include <algorithm>
#include <cstring>

#include "sistema/paginas.hpp"

namespace sistema {

namespace {

constexpr std::size_t bytes_pagina =
    tamanhos::caminho_temporario * sizeof(caminho_guardado::unidade);

}  // namespace

bool caminho_guardado::guardar(std::basic_string_view<unidade> caminho) noexcept {
  const std::size_t n = caminho.size();
  if (n >= tamanhos::caminho_temporario) return false;
  const bool mesmo_comeco = pagina_ != nullptr && n == tamanho_ && n >= tamanho_cauda &&
                            std::equal(caminho.begin(), caminho.end() - tamanho_cauda, pagina_);
  if (!mesmo_comeco) {
    if (pagina_ == nullptr) {
      pagina_ = static_cast<unidade*>(reservar_paginas(bytes_pagina));
      if (pagina_ == nullptr) return false;
    } else if (!proteger_paginas(pagina_, bytes_pagina, false)) {
      return false;
    }
    std::copy(caminho.begin(), caminho.end(), pagina_);
    tamanho_ = n;
    if (!proteger_paginas(pagina_, bytes_pagina, true)) return false;
  }
  if (n >= tamanho_cauda) std::copy(caminho.end() - tamanho_cauda, caminho.end(), cauda_);
  return true;
}

bool caminho_guardado::copiar(unidade (&destino)[tamanhos::caminho_temporario]) const noexcept {
  const std::size_t n = tamanho_ < tamanhos::caminho_temporario ? tamanho_ : 0;
  if (n == 0) return false;
  std::memcpy(destino, pagina_, n * sizeof(unidade));
  if (n >= tamanho_cauda) std::memcpy(destino + n - tamanho_cauda, cauda_, sizeof cauda_);
  destino[n] = 0;
  return true;
}

}  // namespace sistema
