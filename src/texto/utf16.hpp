// UTF-16, a forma dos nomes e do texto nas chamadas do Windows: a passagem
// de e para UTF-8, escrita uma vez. Um substituto sem par (um nome do
// Windows pode tê-lo) passa como o próprio código, nunca como outro
// caractere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "texto/utf8.hpp"

namespace utf16 {

// Escreve o ponto de código em `destino` (uma unidade, ou um par
// substituto) e diz quantas unidades escreveu.
// (A unidade é char16_t, ou o wchar_t de 16 bits do Windows.)
template <class U>
std::size_t escrever(char32_t cp, U* destino) {
  static_assert(sizeof(U) == 2);
  if (cp < 0x10000) {
    destino[0] = static_cast<U>(cp);
    return 1;
  }
  destino[0] = static_cast<U>(0xD800 + ((cp - 0x10000) >> 10));
  destino[1] = static_cast<U>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return 2;
}

// O ponto de código que começa em s[i], avançando i: um par substituto vira
// um caractere; um substituto sem par, o próprio código.
template <class U>
char32_t ler(std::basic_string_view<U> s, std::size_t& i) {
  static_assert(sizeof(U) == 2);
  char32_t cp = static_cast<char16_t>(s[i++]);
  if (cp >= 0xD800 && cp <= 0xDBFF && i < s.size()) {
    const char32_t baixo = static_cast<char16_t>(s[i]);
    if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
      ++i;
    }
  }
  return cp;
}

// Um texto UTF-8 em UTF-16 (`S`: std::u16string, ou o std::wstring do
// Windows). Um byte que não forma UTF-8 vira U+FFFD: os textos que chegam
// aqui (mensagens do programa) são UTF-8 válido.
template <class S = std::u16string>
S de_utf8(std::string_view texto) {
  S r;
  r.reserve(texto.size());
  const auto* d = reinterpret_cast<const unsigned char*>(texto.data());
  for (std::size_t i = 0; i < texto.size();) {
    const utf8::passo p = utf8::decodificar_um(d, texto.size(), i);
    typename S::value_type unidades[2];
    r.append(unidades, escrever(p.tamanho == 0 ? U'\uFFFD' : p.ponto_codigo, unidades));
    i += p.tamanho == 0 ? 1 : p.tamanho;
  }
  return r;
}

// Um texto UTF-16 em UTF-8; um substituto sem par vira U+FFFD.
template <class U>
std::string para_utf8(std::basic_string_view<U> texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const char32_t cp = ler(texto, i);
    utf8::acrescentar(r, cp >= 0xD800 && cp <= 0xDFFF ? U'\uFFFD' : cp);
  }
  return r;
}

}  // namespace utf16
