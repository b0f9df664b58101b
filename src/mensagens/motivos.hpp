// Os motivos das recusas do sistema, em português. A tabela é do próprio
// programa e cobre o que operações de pasta, arquivo e fluxo podem responder
// em cada sistema; só um código fora dela leva o texto do próprio sistema,
// com o número.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace motivos {

// O motivo, numa frase curta em minúsculas e sem ponto final.
std::string descrever(const std::error_code& codigo);

// O motivo de um valor de errno da biblioteca C (os da categoria genérica,
// com os nomes de std::errc), se está na tabela.
std::optional<std::string_view> da_biblioteca(int valor);

// A parte de cada sistema (posix/motivos.cpp, windows/motivos.cpp): o
// motivo de um valor de errno (da categoria genérica, que no POSIX tem
// também os valores que std::errc não nomeia), o de um código da categoria
// do sistema, se estão na tabela, e o texto do próprio sistema para os que
// não estão (no Windows, o de sistema::mensagem_do_sistema).
std::optional<std::string_view> de_errno(int valor);
std::optional<std::string_view> do_sistema(int valor);
std::string texto_do_sistema(const std::error_code& codigo);

// O que fazer com um arquivo somente leitura para que ele possa ser
// substituído, como cada sistema o diz.
std::string_view liberar_somente_leitura();

}  // namespace motivos
