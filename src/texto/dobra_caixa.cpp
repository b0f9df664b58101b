// A dobra percorre o nome uma vez: um byte ASCII dobra ali mesmo; uma
// sequência UTF-8 válida dá a dobra do seu caractere, procurada nas faixas
// geradas (dobra_caixa_tabela.cpp); um byte que não começa uma sequência
// válida é copiado e a leitura segue no byte seguinte.
//
// Os bytes copiados e as dobras nunca se confundem: uma dobra começa
// sempre por um byte que não é de continuação, como a sequência que ela
// troca, então os bytes inválidos continuam inválidos no mesmo lugar do
// resultado. Dois nomes dão o mesmo resultado só quando têm os mesmos
// bytes inválidos e, entre eles, os mesmos caracteres a não ser pela caixa.
#include "texto/dobra_caixa.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "texto/dobra_caixa_tabela.hpp"
#include "texto/utf8.hpp"

namespace nomes {

namespace {

char32_t dobrar(char32_t codigo) {
  const auto depois =
      std::upper_bound(faixas_dobra.begin(), faixas_dobra.end(), codigo,
                       [](char32_t c, const faixa_dobra& faixa) { return c < faixa.inicio; });
  if (depois == faixas_dobra.begin()) return codigo;
  const faixa_dobra& faixa = *(depois - 1);
  if (codigo > faixa.fim || (codigo - faixa.inicio) % faixa.passo != 0) return codigo;
  return static_cast<char32_t>(static_cast<std::int32_t>(codigo) + faixa.distancia);
}

}  // namespace

std::string dobrar_caixa(std::string_view nome_utf8) {
  std::string r;
  r.reserve(nome_utf8.size());
  std::size_t i = 0;
  while (i < nome_utf8.size()) {
    const char c = nome_utf8[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      r += minuscula_ascii(c);
      ++i;
      continue;
    }
    const auto lido = utf8::decodificar_um(reinterpret_cast<const unsigned char*>(nome_utf8.data()),
                                           nome_utf8.size(), i);
    if (lido.tamanho == 0) {
      r += c;
      ++i;
      continue;
    }
    utf8::acrescentar(r, dobrar(lido.ponto_codigo));
    i += lido.tamanho;
  }
  return r;
}

}  // namespace nomes
