/*
 * Finds a short Portuguese reason for a system error code. The category of the code decides which
 * lookup applies, and a code with no known text falls back to the system's own message plus its
 * number. The texts are fragments, without capital or period, because the diagnostic places them
 * after a colon; a few say "ela", which agrees with "saída padrão" in the sentence they complete.
 * The table is constant, so lookups share no mutable state.
 */
#include "mensagens/motivos.hpp"

#include <array>
#include <utility>

namespace motivos {

namespace {

using std::errc;

// Os valores de errno com nome em std::errc, os mesmos nos dois sistemas
// (no Windows, os que a biblioteca C e a biblioteca padrão do C++ dão).
constexpr std::pair<errc, std::string_view> tabela_biblioteca[] = {
    {errc::no_such_file_or_directory, "arquivo ou pasta não encontrado"},
    {errc::permission_denied, "permissão negada"},
    {errc::operation_not_permitted, "operação não permitida"},
    {errc::is_a_directory, "é uma pasta"},
    {errc::not_a_directory, "não é uma pasta"},
    {errc::file_exists, "já existe algo com esse nome"},
    {errc::directory_not_empty, "a pasta não está vazia"},
    {errc::no_space_on_device, "não há espaço livre no dispositivo"},
    {errc::read_only_file_system, "sistema de arquivos somente leitura"},
    {errc::io_error, "erro de entrada/saída (o dispositivo falhou)"},
    {errc::broken_pipe, "quem a lia já a fechou"},
    {errc::not_enough_memory, "memória insuficiente"},
    {errc::too_many_symbolic_link_levels, "links demais em sequência (um ciclo de links?)"},
    {errc::filename_too_long, "o nome ou o caminho é longo demais"},
    {errc::file_too_large, "o arquivo passaria do tamanho máximo permitido"},
    {errc::value_too_large, "o arquivo é grande demais para ser lido"},
    {errc::bad_file_descriptor, "ela não está aberta"},
    {errc::no_such_device_or_address,
     "não há dispositivo nem leitor nesse caminho (um FIFO sem leitor, por exemplo)"},
    {errc::no_such_device, "o dispositivo não existe"},
    {errc::device_or_resource_busy, "o arquivo ou o dispositivo está em uso"},
    {errc::text_file_busy, "o arquivo está em uso por um programa em execução"},
    {errc::resource_unavailable_try_again, "recurso temporariamente indisponível"},
    {errc::operation_would_block, "recurso temporariamente indisponível"},
    {errc::interrupted, "a operação foi interrompida por um sinal"},
    {errc::invalid_argument, "o sistema recusou o pedido (argumento inválido)"},
    {errc::too_many_files_open, "arquivos abertos demais neste programa"},
    {errc::too_many_files_open_in_system, "arquivos abertos demais no sistema"},
    {errc::too_many_links, "links demais para um só arquivo"},
    {errc::cross_device_link, "os dois caminhos estão em sistemas de arquivos diferentes"},
    {errc::not_supported, "operação não aceita por este sistema de arquivos"},
    {errc::operation_not_supported, "operação não aceita por este sistema de arquivos"},
    {errc::function_not_supported, "operação não aceita por este sistema"},
    {errc::no_lock_available, "não há trava disponível para o arquivo"},
    {errc::resource_deadlock_would_occur, "a trava do arquivo causaria um impasse"},
    {errc::invalid_seek, "não é possível posicionar-se nesse arquivo"},
    {errc::timed_out, "o tempo de espera se esgotou"},
    {errc::not_connected, "a conexão com o local de rede se perdeu"},
    {errc::connection_reset, "a conexão com o local de rede foi desfeita"},
    {errc::connection_aborted, "a conexão com o local de rede foi interrompida"},
    {errc::connection_refused, "o local de rede recusou a conexão"},
    {errc::network_down, "a rede está fora do ar"},
    {errc::network_unreachable, "a rede não pode ser alcançada"},
    {errc::host_unreachable, "o computador da rede não pode ser alcançado"},
    {errc::no_link, "a ligação com o local de rede foi cortada"},
    {errc::no_buffer_space, "faltou espaço de memória do sistema"},
    {errc::executable_format_error, "não é um formato que o sistema reconheça"},
    {errc::bad_address, "endereço inválido"},
};

}  // namespace

// Takes a bare errno value, so the caller must already know that the number is an errno and not a
// native Windows code. The view returned points into a string literal and stays valid for the
// whole run.
std::optional<std::string_view> da_biblioteca(int valor) {
  // The first match wins. Some names share one value on certain systems, as
  // resource_unavailable_try_again and operation_would_block do on Linux; such pairs carry the
  // same text here, so their order does not matter. A switch over these names would not compile
  // there, because of the duplicate cases.
  for (const auto& [codigo, texto] : tabela_biblioteca) {
    if (static_cast<int>(codigo) == valor) return texto;
  }
  return std::nullopt;
}

// The number alone is ambiguous: on Windows, 5 is "access denied" in the system category but an
// input/output error as an errno. Checking the category first keeps one from being described as
// the other.
std::string descrever(const std::error_code& codigo) {
  std::optional<std::string_view> motivo;
  if (codigo.category() == std::generic_category()) {
    motivo = de_errno(codigo.value());
  } else if (codigo.category() == std::system_category()) {
    motivo = do_sistema(codigo.value());
  }
  // Still empty if the category is neither of the two or the lookup found nothing.
  if (motivo) return std::string(*motivo);
  // The number is kept so that the error can be looked up whatever the system's text says: value
  // 1234 ends in "(código 1234 do sistema)".
  return texto_do_sistema(codigo) + " (código " + std::to_string(codigo.value()) + " do sistema)";
}

}  // namespace motivos
