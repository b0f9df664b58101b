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

#include "texto/pagina_codigo.hpp"
#include "texto/tabela_dois_bytes.hpp"

namespace pagina_codigo {

// O que o conversor de uma página diz de uma sequência de um ou dois bytes:
// o caractere em que ela se decodifica inteira, ou nada (sequência inválida,
// mais de um caractere, fora do plano básico).
using decodificador =
    std::function<std::optional<char16_t>(const unsigned char* bytes, std::size_t n)>;

// A sequência em que o conversor codifica um caractere sem aproximação nem
// caractere padrão, em `bytes` (quatro lugares); devolve quantos bytes, 0 se
// não há equivalente exato.
using codificador = std::function<std::size_t(char16_t c, unsigned char* bytes)>;

// A tabela de uma página a partir do conversor dela: cada byte que não é
// inicial e cada par de uma inicial com um segundo byte (01..FF) passa pelo
// decodificador, e o caractere que sai fica na tabela só se o codificador o
// devolve exatamente àquela sequência. Nada se algum byte ASCII não é ele
// mesmo nos dois sentidos, ou é inicial: os trechos ASCII são copiados como
// são.
std::unique_ptr<tabela_dois_bytes> construir_tabela_dois_bytes(const bool (&inicial)[256],
                                                               const decodificador& decodificar,
                                                               const codificador& codificar);

std::optional<sem_equivalente> procurar_com_tabela_dois_bytes(const tabela_dois_bytes& t,
                                                              std::string_view texto);

// A decodificação no lugar e a procura pela tabela (decodificar_e_procurar).
texto_conferido decodificar_e_procurar_com_tabela_dois_bytes(const tabela_dois_bytes& t,
                                                             char* dados, std::size_t n);

void codificar_com_tabela_dois_bytes(const tabela_dois_bytes& t, std::string_view texto,
                                     const std::function<void(std::string_view)>& escrever);

// A conversão de um pedaço (converter_pedaco) numa passagem só, do texto
// como foi lido aos bytes da página: os mesmos resultados e os mesmos bytes
// de decodificar_e_procurar_com_tabela_dois_bytes seguida de
// codificar_com_tabela_dois_bytes, que refazem o pedaço quando ele tem algo
// além de caracteres válidos com equivalente.
texto_conferido converter_pedaco_com_tabela_dois_bytes(
    const tabela_dois_bytes& t, char* dados, std::size_t n,
    const std::function<void(std::string_view)>& escrever);

// UTF-8 como página ANSI: todo caractere tem equivalente, e a codificação é
// uma cópia com cada LF como CR LF.
void copiar_com_crlf(std::string_view texto, const std::function<void(std::string_view)>& escrever);

}  // namespace pagina_codigo
