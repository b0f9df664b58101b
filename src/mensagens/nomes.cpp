#include "mensagens/nomes.hpp"

#include <cstdio>

#include "texto/utf8.hpp"

namespace nomes {

namespace {

struct faixa {
  char32_t de, ate;
};

// Os que não aparecem como eles mesmos, além de C0, DEL e C1.
constexpr faixa invisiveis[] = {
    {0x00AD, 0x00AD},     // hífen condicional
    {0x034F, 0x034F},     // combinador de grafemas
    {0x061C, 0x061C},     // marca de letra árabe (bidirecional)
    {0x115F, 0x1160},     // preenchimentos do hangul
    {0x17B4, 0x17B5},     // vogais inerentes do khmer
    {0x180B, 0x180F},     // seletores e separador do mongol
    {0x2000, 0x200F},     // espaços de largura fixa, de largura zero, LRM, RLM
    {0x2028, 0x202F},     // separadores de linha e parágrafo, LRE..RLO, espaço estreito
    {0x205F, 0x206F},     // espaço matemático, operadores invisíveis, isolamentos LRI..PDI
    {0x3164, 0x3164},     // preenchimento do hangul
    {0xD800, 0xDFFF},     // substitutos
    {0xE000, 0xF8FF},     // uso privado
    {0xFDD0, 0xFDEF},     // não caracteres
    {0xFE00, 0xFE0F},     // seletores de variação
    {0xFEFF, 0xFEFF},     // marca de ordem de bytes
    {0xFFA0, 0xFFA0},     // preenchimento do hangul de meia largura
    {0xFFF0, 0xFFFB},     // anotações e reservados
    {0x1BCA0, 0x1BCA3},   // controles de formato da taquigrafia
    {0x1D173, 0x1D17A},   // controles de formato da notação musical
    {0xE0000, 0xE0FFF},   // marcas e seletores de variação suplementares
    {0xF0000, 0x10FFFF},  // uso privado suplementar
};

}  // namespace

bool visivel(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
  if ((cp & 0xFFFE) == 0xFFFE || cp > 0x10FFFF) return false;
  for (const faixa& f : invisiveis) {
    if (cp >= f.de && cp <= f.ate) return false;
  }
  return true;
}

void acrescentar(std::string& r, char32_t cp) {
  // O caso de quase todo nome: ASCII visível.
  if (cp >= 0x20 && cp < 0x7F && cp != '<') {
    r += static_cast<char>(cp);
    return;
  }
  if (visivel(cp) && cp != '<') {
    utf8::acrescentar(r, cp);
    return;
  }
  char b[16];
  std::snprintf(b, sizeof b, "<U+%04X>", static_cast<unsigned>(cp));
  r += b;
}

std::string mostrar_bytes(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto l =
        utf8::decodificar_um(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), i);
    if (l.tamanho == 0) {
      char b[8];
      std::snprintf(b, sizeof b, "<%02X>", static_cast<unsigned char>(bytes[i]));
      r += b;
      ++i;
      continue;
    }
    acrescentar(r, l.ponto_codigo);
    i += l.tamanho;
  }
  return r;
}

}  // namespace nomes
