// O que o Windows diz dos caracteres: como a página ANSI forma cada um, se é
// uma letra, e a sua maiúscula pela tabela dos nomes de arquivo. Só as
// chamadas; quem as usa põe a regra em cima (mensagens/windows/letras_ansi.cpp,
// texto/windows/sem_caixa.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sistema {

// A página de código ANSI do sistema (GetACP).
unsigned pagina_ansi();

// Quantos bytes tem, na página, o caractere que começa pelo byte `primeiro`:
// 2 se é um byte inicial de uma página de dois bytes, senão 1.
std::size_t bytes_do_caractere(unsigned pagina, unsigned char primeiro);

// Os bytes de um caractere da página em UTF-16, recusando o que não é
// caractere nela (MB_ERR_INVALID_CHARS); quantas unidades escreveu em
// `destino`, 0 na recusa.
std::size_t para_utf16(unsigned pagina, std::string_view bytes, wchar_t (&destino)[2]);

// Se o sistema diz que a unidade é uma letra (C1_ALPHA).
bool e_letra(wchar_t unidade);

// O texto em maiúsculas, unidade por unidade, pela tabela das comparações de
// nomes de arquivo (LCMapStringEx com LCMAP_UPPERCASE, no idioma invariante,
// sem as regras de um idioma); falso se o sistema recusa.
[[nodiscard]] bool maiusculas(std::wstring_view texto, std::wstring& maiusculo);

}  // namespace sistema
