// A procura e a codificação por tabela, para uma página de código de um byte;
// as mesmas no Linux (windows-1252) e no Windows (a página do sistema).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "texto/pagina_codigo.hpp"
#include "texto/tabela_um_byte.hpp"

namespace pagina_codigo {

std::optional<sem_equivalente> procurar_com_tabela(const tabela& t, std::string_view texto);

// A decodificação no lugar e a procura pela tabela numa passagem só
// (decodificar_e_procurar).
texto_conferido decodificar_e_procurar_com_tabela(const tabela& t, char* dados, std::size_t n);

// A conversão de um pedaço (converter_pedaco): numa passagem só nos blocos
// que o laço da implementação converte direto, e pelo caminho exato no resto.
texto_conferido converter_pedaco_com_tabela(const tabela& t, char* dados, std::size_t n,
                                            const std::function<void(std::string_view)>& escrever);

void codificar_com_tabela(const tabela& t, std::string_view texto,
                          const std::function<void(std::string_view)>& escrever);

}  // namespace pagina_codigo
