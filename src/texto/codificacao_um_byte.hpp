// A procura e a codificação por tabela, para uma página de código de um byte;
// as mesmas no Linux (windows-1252) e no Windows (a página do sistema). Os
// blocos passam pelos laços de `laco`.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/tabela_um_byte.hpp"

namespace pagina_codigo {

// O primeiro caractere do texto (UTF-8 válido, LF como único fim de linha)
// sem equivalente na tabela; nada se todos têm.
std::optional<sem_equivalente> procurar_com_tabela(const implementacao::funcoes& laco,
                                                   const tabela& t, std::string_view texto);

// utf8::decodificar_no_lugar e procurar_com_tabela numa passagem só, sobre
// dados[0, n), com os mesmos resultados dos dois. Um pedaço de um texto maior
// tem de acabar entre dois caracteres e nunca entre CR e LF; os deslocamentos
// contam do começo do pedaço.
texto_conferido decodificar_e_procurar_com_tabela(const implementacao::funcoes& laco,
                                                  const tabela& t, char* dados, std::size_t n);

// Codifica o texto inteiro, cada LF como CR LF, em `saida`, que tem
// area_conversao::capacidade_para(texto.size()) bytes; devolve quantos
// gravou. Só vale para um texto em que procurar_com_tabela não achou nada.
std::size_t codificar_com_tabela(const implementacao::funcoes& laco, const tabela& t,
                                 std::string_view texto, unsigned char* saida);

// decodificar_e_procurar_com_tabela e, num pedaço sem erro nem caractere sem
// equivalente, codificar_com_tabela na saída da área, com os mesmos
// resultados e os mesmos bytes: numa passagem só nos blocos que o laço da
// implementação converte direto, e pelo caminho exato no resto. Nada é
// gravado de um pedaço que falha, e então dados fica decodificado como por
// decodificar_e_procurar_com_tabela; sem falha, pode ficar como foi lido. A
// saída da área tem area_conversao::capacidade_para(n) bytes.
conversao converter_pedaco_com_tabela(const implementacao::funcoes& laco, const tabela& t,
                                      char* dados, std::size_t n, const area_conversao& area);

}  // namespace pagina_codigo
