// Nomes e caminhos mostrados com segurança, nas linhas de progresso e nos
// diagnósticos: um arquivo é sempre uma linha, nada num nome age sobre o
// terminal e a saída é sempre UTF-8 válido. Os arquivos continuam com os
// nomes que têm, byte a byte; só a forma de mostrá-los muda.
//
// Um caractere de controle (C0, DEL, C1), invisível ou bidirecional aparece
// como <U+XXXX>, com o seu código; um byte que não forma UTF-8 (só num nome
// do Linux), como <XX>, em hexadecimal. O próprio '<' aparece como <U+003C>,
// para que toda forma assim seja inequívoca.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nomes {

// Se o caractere, mostrado cru num terminal, aparece como ele mesmo: não os
// de controle, os invisíveis de formatação e de espaço, os bidirecionais, os
// de uso privado, os substitutos e os que não são caracteres.
bool visivel(char32_t ponto_codigo);

// Acrescenta o caractere a `r`: em UTF-8 se é visível, senão como <U+XXXX>.
void acrescentar(std::string& r, char32_t ponto_codigo);

// Os bytes (UTF-8 ou não) na forma segura.
std::string mostrar_bytes(std::string_view bytes);

// O caminho na forma segura: os bytes do nome fora do Windows
// (posix/nomes.cpp), as unidades UTF-16 dele no Windows (windows/nomes.cpp).
std::string mostrar(const std::filesystem::path& caminho);

}  // namespace nomes
