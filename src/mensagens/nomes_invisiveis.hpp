// Os nomes em português dos caracteres que não se veem num editor (espaços
// especiais, marcas de direção, controles, marcas de formato), para que quem
// lê um diagnóstico saiba o que procurar num texto que parece não ter nada
// ali.
#pragma once

#include <string_view>

namespace nomes {

// O nome do caractere invisível ou de formatação; vazio para os outros.
std::string_view nome_invisivel(char32_t ponto_codigo);

}  // namespace nomes
