// As chamadas do Windows sobre páginas de código, finas: cada uma devolve o
// que o sistema devolve, e quem as usa (texto/windows/) decide o que fazer.
#pragma once

#include <cstddef>
#include <system_error>

namespace sistema {

// A página de código ANSI do sistema (GetACP).
unsigned pagina_ansi();

// O que GetCPInfo diz de uma página: quantos bytes tem no máximo um
// caractere, e quais bytes iniciam um de dois bytes.
struct info_pagina {
  unsigned maior_caractere = 0;
  bool inicial[256] = {};
};

// Falso se o sistema não conhece a página.
[[nodiscard]] bool examinar_pagina(unsigned pagina, info_pagina& info);

// Se a página tem todos os caracteres do Unicode (65001 e 54936): nelas o
// Windows recusa WC_NO_BEST_FIT_CHARS e lpUsedDefaultChar, e nem precisa
// deles.
[[nodiscard]] bool tem_todo_o_unicode(unsigned pagina);

// MultiByteToWideChar de bytes[0, n) para destino[0, capacidade); com
// `estrito`, MB_ERR_INVALID_CHARS. Quantas unidades UTF-16 saíram; 0 se o
// sistema recusa (também uma sequência inválida, com `estrito`).
[[nodiscard]] std::size_t para_utf16(unsigned pagina, bool estrito, const char* bytes,
                                     std::size_t n, wchar_t* destino, std::size_t capacidade);

// WideCharToMultiByte sem aproximação (WC_NO_BEST_FIT_CHARS, fora das
// páginas com todo o Unicode), de unidades[0, n) para destino[0,
// capacidade): quantos bytes saíram, se algum caractere teria de sair como o
// caractere padrão, e o erro do sistema se ele recusou (então 0 bytes).
struct resultado_para_ansi {
  std::size_t bytes = 0;
  bool usou_padrao = false;
  std::error_code erro;
};
[[nodiscard]] resultado_para_ansi para_ansi(unsigned pagina, const wchar_t* unidades, std::size_t n,
                                            char* destino, std::size_t capacidade);

// WideCharToMultiByte com a aproximação do sistema (sem
// WC_NO_BEST_FIT_CHARS), como para_ansi: ā pode sair como a. Só para sugerir
// uma troca, nunca para o arquivo.
[[nodiscard]] resultado_para_ansi para_ansi_aproximado(unsigned pagina, const wchar_t* unidades,
                                                       std::size_t n, char* destino,
                                                       std::size_t capacidade);

}  // namespace sistema
