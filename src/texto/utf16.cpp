/*
 * Converts strings between UTF-8 and UTF-16 one code point at a time, putting U+FFFD for malformed
 * input.
 */
#include "texto/utf16.hpp"

#include "texto/utf8.hpp"

namespace utf16 {

std::u16string de_utf8(std::string_view texto) {
  std::u16string r;
  r.reserve(texto.size());
  const auto* d = reinterpret_cast<const unsigned char*>(texto.data());
  for (std::size_t i = 0; i < texto.size();) {
    const utf8::passo p = utf8::decodificar_um(d, texto.size(), i);
    char16_t unidades[2];
    const char32_t cp = p.tamanho == 0 ? U'\uFFFD' : p.ponto_codigo;
    r.append(unidades, escrever(cp, unidades));
    // Size 0 means an invalid byte; stepping over just that one keeps the loop moving.
    i += p.tamanho == 0 ? 1 : p.tamanho;
  }
  return r;
}

std::string para_utf8(std::u16string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const char32_t cp = ler<char16_t>(texto, i);
    // D83D DE00 arrives already joined as U+1F600, so only an unpaired surrogate falls in this
    // range.
    utf8::acrescentar(r, cp >= 0xD800 && cp <= 0xDFFF ? U'\uFFFD' : cp);
  }
  return r;
}

}  // namespace utf16
