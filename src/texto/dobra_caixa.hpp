// A dobra de caixa simples do Unicode sobre um nome em UTF-8: a forma com
// que dois nomes iguais a não ser pela caixa das letras (œuvre.txt e
// ŒUVRE.txt, Д e д, K e o sinal de kelvin) ficam iguais byte a byte.
#pragma once

#include <string>
#include <string_view>

namespace nomes {

// Uma unidade de um nome (char no POSIX, wchar_t no Windows) em minúscula ou
// em maiúscula ASCII; qualquer outra fica como está.
template <class unidade>
constexpr unidade minuscula_ascii(unidade c) {
  return c >= unidade('A') && c <= unidade('Z') ? static_cast<unidade>(c + ('a' - 'A')) : c;
}
template <class unidade>
constexpr unidade maiuscula_ascii(unidade c) {
  return c >= unidade('a') && c <= unidade('z') ? static_cast<unidade>(c - ('a' - 'A')) : c;
}

// O nome com cada caractere trocado pela sua dobra simples (um caractere
// por outro, estados C e S do CaseFolding.txt), em UTF-8. Um byte que não
// faz parte de uma sequência UTF-8 válida (um nome do Linux pode ter
// qualquer byte) fica como está, de modo que dois nomes que diferem nesses
// bytes nunca se encontram.
std::string dobrar_caixa(std::string_view nome_utf8);

}  // namespace nomes
