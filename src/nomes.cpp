#include "nomes.hpp"

#include <cstdio>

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

void acrescentar_utf8(std::string& r, char32_t cp) {
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// O caractere UTF-8 estrito que começa em s[i], e quantos bytes tem; zero
// bytes se ali não começa um.
struct lido {
  char32_t ponto_codigo;
  std::size_t tamanho;
};

lido ler(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return {c, 1};
  std::size_t n;
  char32_t cp;
  char32_t minimo;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, minimo = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, minimo = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, minimo = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() - i < n) return {0, 0};
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, n};
}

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
    acrescentar_utf8(r, cp);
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
    const lido l = ler(bytes, i);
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
