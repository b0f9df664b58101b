// A página de código ANSI do sistema e a codificação estrita nela: só
// equivalentes exatos, nada aproximado, nenhum caractere padrão. Cada sistema
// tem a sua implementação; o resto do programa só conhece esta interface.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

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

// Codifica o texto inteiro, cada LF como CR LF, entregando os bytes a
// `escrever` em blocos de tamanho limitado. Só vale para um texto em que
// procurar_sem_equivalente não achou nada.
void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever);

}  // namespace pagina_codigo
