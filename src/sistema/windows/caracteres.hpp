// O que o Windows diz dos caracteres: quantos bytes da página ANSI formam cada um, se é
// uma letra, e a sua maiúscula pela tabela dos nomes de arquivo. Só as
// chamadas; quem as usa põe a regra em cima (mensagens/windows/letras_ansi.cpp,
// texto/windows/sem_caixa.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sistema {

// Quantos bytes tem, na página, o caractere que começa pelo byte `primeiro`:
// 2 se é um byte inicial de uma página de dois bytes, senão 1.
std::size_t bytes_do_caractere(unsigned pagina, unsigned char primeiro);

// Se o sistema diz que a unidade é uma letra (C1_ALPHA).
bool e_letra(wchar_t unidade);

// O texto em maiúsculas, do mesmo tamanho, pela tabela das comparações de
// nomes de arquivo (LCMapStringEx com LCMAP_UPPERCASE, no idioma invariante,
// sem as regras de um idioma); falso se o sistema recusa. Um par substituto
// é um caractere, e também muda: o disco não o muda (texto/windows/sem_caixa.cpp).
[[nodiscard]] bool maiusculas(std::wstring_view texto, std::wstring& maiusculo);

}  // namespace sistema
