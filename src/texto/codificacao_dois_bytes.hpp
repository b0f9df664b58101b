// A procura e a codificação por tabela numa página de código de dois bytes,
// e a cópia com CR LF de UTF-8 como página ANSI (65001). Os trechos ASCII
// passam pelos laços em blocos; os demais caracteres, um a um pela tabela,
// saem em um ou dois bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/tabela_dois_bytes.hpp"

namespace pagina_codigo {

// O que o conversor de uma página diz de uma sequência de um ou dois bytes:
// o caractere em que ela se decodifica inteira, ou nada (sequência inválida,
// mais de um caractere, fora do plano básico).
using decodificar_sequencia =
    std::function<std::optional<char16_t>(const unsigned char* bytes, std::size_t n)>;

// A sequência em que o conversor codifica um caractere sem aproximação nem
// caractere padrão, em `bytes` (quatro lugares); devolve quantos bytes, 0 se
// não há equivalente exato.
using codificar_caractere = std::function<std::size_t(char16_t c, unsigned char* bytes)>;

// A tabela de uma página a partir do conversor dela: cada byte que não é
// inicial e cada par de uma inicial com um segundo byte (01..FF) passa pelo
// decodificar, e o caractere que sai fica na tabela só se codificar o
// devolve exatamente àquela sequência. Nada se algum byte ASCII não é ele
// mesmo nos dois sentidos, ou é inicial: os trechos ASCII são copiados como
// são.
std::unique_ptr<tabela_dois_bytes> construir_tabela_dois_bytes(
    const bool (&inicial)[256], const decodificar_sequencia& decodificar,
    const codificar_caractere& codificar);

// Como procurar_com_tabela, decodificar_e_procurar_com_tabela,
// codificar_com_tabela e converter_pedaco_com_tabela
// (texto/codificacao_um_byte.hpp), com a tabela de dois bytes.
std::optional<sem_equivalente> procurar_com_tabela_dois_bytes(const implementacao::funcoes& laco,
                                                              const tabela_dois_bytes& t,
                                                              std::string_view texto);

texto_conferido decodificar_e_procurar_com_tabela_dois_bytes(const implementacao::funcoes& laco,
                                                             const tabela_dois_bytes& t,
                                                             char* dados, std::size_t n);

std::size_t codificar_com_tabela_dois_bytes(const tabela_dois_bytes& t, std::string_view texto,
                                            unsigned char* saida);

// Numa passagem só, do texto como foi lido aos bytes da página: os mesmos
// resultados e os mesmos bytes de decodificar_e_procurar_com_tabela_dois_bytes
// seguida de codificar_com_tabela_dois_bytes, que refazem o pedaço quando ele
// tem algo além de caracteres válidos com equivalente.
conversao converter_pedaco_com_tabela_dois_bytes(const implementacao::funcoes& laco,
                                                 const tabela_dois_bytes& t, char* dados,
                                                 std::size_t n, const area_conversao& area);

// UTF-8 como página ANSI: todo caractere tem equivalente, e a codificação é
// uma cópia com cada LF como CR LF, em `saida` (capacidade_para(texto.size())
// bytes); devolve quantos bytes gravou.
std::size_t copiar_com_crlf(std::string_view texto, unsigned char* saida);

}  // namespace pagina_codigo
