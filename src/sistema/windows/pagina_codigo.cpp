/*
 * Turns the Win32 code page calls into plain results. Both conversions to ANSI share one helper
 * and differ only in the flag they hand it, which is dropped for pages that cover all of Unicode.
 * Lengths are explicit, so no terminator is added to the output.
 */
#include "sistema/windows/pagina_codigo.hpp"

#include <windows.h>

namespace sistema {

unsigned pagina_ansi() { return GetACP(); }

bool examinar_pagina(unsigned pagina, info_pagina& info) {
  CPINFO cp;
  if (!GetCPInfo(pagina, &cp)) return false;
  info.maior_caractere = cp.MaxCharSize;
  for (bool& b : info.inicial) b = false;
  // LeadByte holds inclusive ranges as pairs, ended by zeros: page 932 marks 0x81 to 0x9F and 0xE0
  // to 0xFC.
  for (int k = 0; k + 1 < MAX_LEADBYTES && cp.LeadByte[k] != 0; k += 2) {
    for (unsigned b = cp.LeadByte[k]; b <= cp.LeadByte[k + 1]; ++b) info.inicial[b] = true;
  }
  return true;
}

bool tem_todo_o_unicode(unsigned pagina) { return pagina == CP_UTF8 || pagina == 54936; }

std::size_t para_utf16(unsigned pagina, bool estrito, const char* bytes, std::size_t n,
                       wchar_t* destino, std::size_t capacidade) {
  // A capacity of 0 writes nothing and returns the number of units needed.
  const int r = MultiByteToWideChar(pagina, estrito ? MB_ERR_INVALID_CHARS : 0, bytes,
                                    static_cast<int>(n), destino, static_cast<int>(capacidade));
  return r > 0 ? static_cast<std::size_t>(r) : 0;
}

namespace {

resultado_para_ansi converter(unsigned pagina, DWORD opcoes, const wchar_t* unidades, std::size_t n,
                              char* destino, std::size_t capacidade) {
  resultado_para_ansi r;
  // Empty input succeeds with 0 bytes; the system call would reject a length of 0 as an error.
  if (n == 0) return r;
  BOOL usado = FALSE;
  const bool tudo = tem_todo_o_unicode(pagina);
  const int bytes =
      WideCharToMultiByte(pagina, tudo ? 0 : opcoes, unidades, static_cast<int>(n), destino,
                          static_cast<int>(capacidade), nullptr, tudo ? nullptr : &usado);
  if (bytes == 0) {
    r.erro = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return r;
  }
  r.bytes = static_cast<std::size_t>(bytes);
  // On a page with all of Unicode usado was never passed, so this stays false.
  r.usou_padrao = usado != FALSE;
  return r;
}

}  // namespace

resultado_para_ansi para_ansi(unsigned pagina, const wchar_t* unidades, std::size_t n,
                              char* destino, std::size_t capacidade) {
  return converter(pagina, WC_NO_BEST_FIT_CHARS, unidades, n, destino, capacidade);
}

resultado_para_ansi para_ansi_aproximado(unsigned pagina, const wchar_t* unidades, std::size_t n,
                                         char* destino, std::size_t capacidade) {
  return converter(pagina, 0, unidades, n, destino, capacidade);
}

}  // namespace sistema
