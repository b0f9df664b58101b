/*
 * Asks the system to decode bytes and encode the characters back, and builds lookup tables from
 * the answers. A page with the wrong maximum character length gives a null pointer. The one-byte
 * builder checks the round trip itself, while the two-byte one hands a decoder and an encoder to
 * construir_tabela_dois_bytes.
 */
#include "texto/windows/tabelas_do_sistema.hpp"

#include "sistema/windows/pagina_codigo.hpp"
#include "texto/codificacao_dois_bytes.hpp"

namespace pagina_codigo {

std::unique_ptr<tabela> tabela_do_sistema(unsigned pagina) {
  sistema::info_pagina info;
  // The order matters: info is read only after examinar_pagina has succeeded.
  if (sistema::tem_todo_o_unicode(pagina) || !sistema::examinar_pagina(pagina, info) ||
      info.maior_caractere != 1) {
    return nullptr;
  }
  auto t = std::make_unique<tabela>();
  for (unsigned b = 0; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t caractere = 0;
    if (sistema::para_utf16(pagina, false, &byte, 1, &caractere, 1) != 1) continue;
    char volta[8];
    const sistema::resultado_para_ansi r =
        sistema::para_ansi(pagina, &caractere, 1, volta, sizeof volta);
    // Without the cast, a signed char holding 0xE9 would compare as -23, not 233, and fail.
    const bool exato = r.bytes == 1 && !r.usou_padrao && static_cast<unsigned char>(volta[0]) == b;
    // Os laços em blocos copiam o ASCII como ele é.
    if (b < 0x80 && (!exato || caractere != b)) return nullptr;
    if (exato && b >= 0x80) t->byte_de[caractere] = static_cast<unsigned char>(b);
  }
  preparar_atalhos(*t);
  return t;
}

std::unique_ptr<tabela_dois_bytes> tabela_dois_bytes_do_sistema(unsigned pagina) {
  sistema::info_pagina info;
  if (sistema::tem_todo_o_unicode(pagina) || !sistema::examinar_pagina(pagina, info) ||
      info.maior_caractere != 2) {
    return nullptr;
  }
  return construir_tabela_dois_bytes(
      info.inicial,
      [pagina](const unsigned char* bytes, std::size_t n) -> std::optional<char16_t> {
        // Room for two units, so a result of 2 is refused: char16_t holds only one.
        wchar_t largo[2];
        if (sistema::para_utf16(pagina, true, reinterpret_cast<const char*>(bytes), n, largo, 2) !=
            1) {
          return std::nullopt;
        }
        return static_cast<char16_t>(largo[0]);
      },
      [pagina](char16_t c, unsigned char* bytes) -> std::size_t {
        const wchar_t largo = static_cast<wchar_t>(c);
        const sistema::resultado_para_ansi r =
            sistema::para_ansi(pagina, &largo, 1, reinterpret_cast<char*>(bytes), 4);
        // Zero tells the builder that the character has no encoding of its own.
        return r.bytes > 0 && !r.usou_padrao ? r.bytes : 0;
      });
}

}  // namespace pagina_codigo
