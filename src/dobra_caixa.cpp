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
#include "dobra_caixa.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dobra_caixa_tabela.hpp"

namespace nomes {

namespace {

struct caractere_lido {
  char32_t codigo;
  std::size_t bytes;  // 0: ali não começa uma sequência válida
};

// O caractere que começa em nome[i], em UTF-8 estrito: nem formas
// sobrelongas, nem substitutos, nem códigos acima de U+10FFFF.
caractere_lido ler(std::string_view nome, std::size_t i) {
  const auto c = static_cast<unsigned char>(nome[i]);
  std::size_t bytes;
  char32_t codigo;
  unsigned char minimo = 0x80;  // os limites do segundo byte
  unsigned char maximo = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    bytes = 2;
    codigo = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    bytes = 3;
    codigo = c & 0x0F;
    if (c == 0xE0) minimo = 0xA0;
    if (c == 0xED) maximo = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    bytes = 4;
    codigo = c & 0x07;
    if (c == 0xF0) minimo = 0x90;
    if (c == 0xF4) maximo = 0x8F;
  } else {
    return {0, 0};
  }
  if (nome.size() - i < bytes) return {0, 0};
  for (std::size_t k = 1; k < bytes; ++k) {
    const auto d = static_cast<unsigned char>(nome[i + k]);
    if (d < minimo || d > maximo) return {0, 0};
    minimo = 0x80;
    maximo = 0xBF;
    codigo = (codigo << 6) | (d & 0x3F);
  }
  return {codigo, bytes};
}

char32_t dobrar(char32_t codigo) {
  const auto depois =
      std::upper_bound(faixas_dobra.begin(), faixas_dobra.end(), codigo,
                       [](char32_t c, const faixa_dobra& faixa) { return c < faixa.inicio; });
  if (depois == faixas_dobra.begin()) return codigo;
  const faixa_dobra& faixa = *(depois - 1);
  if (codigo > faixa.fim || (codigo - faixa.inicio) % faixa.passo != 0) return codigo;
  return static_cast<char32_t>(static_cast<std::int32_t>(codigo) + faixa.distancia);
}

void acrescentar_utf8(std::string& r, char32_t c) {
  if (c < 0x80) {
    r += static_cast<char>(c);
  } else if (c < 0x800) {
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    r += static_cast<char>(0xE0 | (c >> 12));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (c >> 18));
    r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string dobrar_caixa(std::string_view nome_utf8) {
  std::string r;
  r.reserve(nome_utf8.size());
  std::size_t i = 0;
  while (i < nome_utf8.size()) {
    const char c = nome_utf8[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
      ++i;
      continue;
    }
    const caractere_lido lido = ler(nome_utf8, i);
    if (lido.bytes == 0) {
      r += c;
      ++i;
      continue;
    }
    acrescentar_utf8(r, dobrar(lido.codigo));
    i += lido.bytes;
  }
  return r;
}

}  // namespace nomes
