// Num sistema POSIX, os códigos do sistema são os próprios valores de errno:
// os de std::errc e mais alguns que só ele tem.
#include <cerrno>
#include <utility>

#include "mensagens/motivos.hpp"

namespace motivos {

namespace {

constexpr std::pair<int, std::string_view> tabela_posix[] = {
#ifdef EDQUOT
    {EDQUOT, "a cota de disco do usuário se esgotou"},
#endif
#ifdef ESTALE
    {ESTALE, "o arquivo de rede não está mais disponível"},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, "não há mídia no dispositivo"},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "o computador da rede está fora do ar"},
#endif
#ifdef EREMOTEIO
    {EREMOTEIO, "erro de entrada/saída no local de rede"},
#endif
#ifdef EUCLEAN
    {EUCLEAN, "o sistema de arquivos está corrompido"},
#endif
#ifdef ENOKEY
    {ENOKEY, "falta a chave para ler o arquivo cifrado"},
#endif
};

}  // namespace

std::optional<std::string_view> de_errno(int valor) {
  if (const auto motivo = da_biblioteca(valor)) return motivo;
  for (const auto& [codigo, texto] : tabela_posix) {
    if (codigo == valor) return texto;
  }
  return std::nullopt;
}

std::optional<std::string_view> do_sistema(int valor) { return de_errno(valor); }

std::string texto_do_sistema(const std::error_code& codigo) { return codigo.message(); }

std::string_view liberar_somente_leitura() {
  return "dê a ele a permissão de gravação, ou apague-o";
}

}  // namespace motivos
