// A página de código ANSI do sistema e a codificação estrita nela: só
// equivalentes exatos, nada aproximado, nenhum caractere padrão. Cada sistema
// tem a sua implementação; o resto do programa só conhece esta interface.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "texto/utf8.hpp"

namespace pagina_codigo {

// O número da página de código para a qual o programa converte.
unsigned numero_ansi();

struct sem_equivalente {
  std::size_t deslocamento;  // em bytes, no texto UTF-8
  char32_t ponto_codigo;
};

// O primeiro caractere do texto (UTF-8 válido, LF como único fim de linha) que
// não tem equivalente exato na página de código; nada se todos têm.
std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto);

// Um texto lido, decodificado no lugar e conferido contra a página de código.
struct texto_conferido {
  utf8::resultado_decodificacao decodificacao;
  // O primeiro caractere do texto normalizado sem equivalente (deslocamento
  // nele); vazio se todos têm, e também com um erro de UTF-8, que vale mais
  // que ele mesmo depois dele.
  std::optional<sem_equivalente> faltante;
};

// utf8::decodificar_no_lugar e procurar_sem_equivalente numa passagem só,
// sobre dados[0, n), com os mesmos resultados dos dois. Um pedaço de um texto
// maior tem de acabar entre dois caracteres e nunca entre CR e LF; os
// deslocamentos contam do começo do pedaço.
texto_conferido decodificar_e_procurar(char* dados, std::size_t n);

// Codifica o texto inteiro, cada LF como CR LF, entregando os bytes a
// `escrever` em partes de tamanho limitado. Só vale para um texto em que
// procurar_sem_equivalente não achou nada.
void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever);

// decodificar_e_procurar e, num pedaço sem erro nem caractere sem
// equivalente, codificar, com os mesmos resultados e os mesmos bytes
// entregues a `escrever`, mas só depois de conferido o pedaço inteiro: nada
// sai de um pedaço que falha. Nos blocos comuns, do texto como foi lido
// direto para os bytes da página, numa passagem. Numa falha, dados fica
// decodificado como por decodificar_e_procurar; sem falha, pode ficar como
// foi lido.
texto_conferido converter_pedaco(char* dados, std::size_t n,
                                 const std::function<void(std::string_view)>& escrever);

}  // namespace pagina_codigo
