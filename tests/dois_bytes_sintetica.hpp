// Uma página de dois bytes pequena, escrita à mão, para os testes e o fuzzing
// da codificação de dois bytes: um conversor com cada caso que a construção
// da tabela e os laços têm de distinguir.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "texto/codificacao_dois_bytes.hpp"

namespace sintetica {

struct par {
  char16_t caractere;
  std::string bytes;
};

// O que o conversor desta página decodifica: o ASCII como ele é, e mais estes.
inline const par decodificados[] = {
    {u'é', "\xA9"},           // um byte
    {u'｡', "\xA1"},           // um byte, de um caractere de três bytes em UTF-8
    {u'一', "\x81\x40"},      // o segundo byte é '@'
    {u'丁', "\x81\x5C"},      // o segundo byte é '\'
    {u'А', "\x82\x0A"},       // o segundo byte é o de um LF
    {u'あ', "\x82\xA0"},      // dois bytes
    {u'あ', "\x82\xFF"},      // a mesma letra, que volta a 82 A0: fica fora
    {u'A', "\x81\x41"},       // um ASCII em dois bytes, que volta a 41: fica fora
    {u'ß', "\xAA"},           // decodifica, mas o codificador não a devolve: fora
    {u'\uFFFF', "\x82\x01"},  // o último do plano básico
    {u'ก', "\xAB"},           // de inicial E0 em UTF-8
    {u'한', "\x82\x42"},      // de inicial ED em UTF-8
};

// O que o codificador dá a cada caractere além do ASCII.
inline const par codificados[] = {
    {u'é', "\xA9"},          {u'｡', "\xA1"},     {u'一', "\x81\x40"},
    {u'丁', "\x81\x5C"},     {u'А', "\x82\x0A"}, {u'あ', "\x82\xA0"},
    {u'\uFFFF', "\x82\x01"}, {u'ก', "\xAB"},     {u'한', "\x82\x42"},
};

// Os caracteres que ficam na tabela, e os bytes deles.
inline std::map<char16_t, std::string> esperados() {
  std::map<char16_t, std::string> r;
  for (const par& p : codificados) r[p.caractere] = p.bytes;
  return r;
}

// A tabela desta página; ou a de uma variante que a construção recusa: com a
// barra invertida decodificada como `troca_ascii`, ou com `inicial_ascii`
// como byte inicial.
inline std::unique_ptr<pagina_codigo::tabela_dois_bytes> construir(
    std::optional<char16_t> troca_ascii = std::nullopt, unsigned char inicial_ascii = 0) {
  bool iniciais[256] = {};
  iniciais[0x81] = iniciais[0x82] = true;
  if (inicial_ascii != 0) iniciais[inicial_ascii] = true;
  return pagina_codigo::construir_tabela_dois_bytes(
      iniciais,
      [=](const unsigned char* bytes, std::size_t n) -> std::optional<char16_t> {
        const std::string s(reinterpret_cast<const char*>(bytes), n);
        if (n == 1 && bytes[0] < 0x80) {
          if (troca_ascii && bytes[0] == '\\') return troca_ascii;
          return static_cast<char16_t>(bytes[0]);
        }
        for (const par& p : decodificados) {
          if (p.bytes == s) return p.caractere;
        }
        return std::nullopt;
      },
      [](char16_t c, unsigned char* bytes) -> std::size_t {
        if (c < 0x80) {
          bytes[0] = static_cast<unsigned char>(c);
          return 1;
        }
        for (const par& p : codificados) {
          if (p.caractere == c) {
            std::memcpy(bytes, p.bytes.data(), p.bytes.size());
            return p.bytes.size();
          }
        }
        return 0;
      });
}

}  // namespace sintetica
