// O que a decomposição do Unicode diz de um caractere sem equivalente: a
// letra de que ele é uma variante, a forma composta de uma letra e uma marca
// e se ele é uma marca combinante. Só para sugerir uma troca: o programa
// nunca troca nem compõe um caractere do texto.
#pragma once

namespace decomposicao {

// A base da decomposição de um caractere que a windows-1252 não tem, se ela
// a tem (ā dá a, ṃ dá m, ǖ dá ü); 0 se não há.
char32_t base_1252(char32_t caractere);

// A forma composta de `letra` seguida de `marca` (e e U+0301 dão é); 0 se
// não há.
char32_t composta(char32_t letra, char32_t marca);

// Se o caractere é uma marca combinante (categorias Mn, Mc e Me), que se
// desenha sobre o caractere de antes.
bool marca_combinante(char32_t caractere);

}  // namespace decomposicao
