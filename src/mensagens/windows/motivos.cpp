// Os códigos do Windows que operações de pasta, arquivo e fluxo podem dar, com
// o motivo em português. Sem esta tabela, a biblioteca padrão levaria cada um
// ao valor de errno mais próximo, às vezes errado (nome inválido e nome de
// rede sumido viram "não encontrado"; cota esgotada, "erro de E/S"). De
// windows.h, só os nomes dos códigos; o texto do próprio sistema vem de
// sistema::mensagem_do_sistema.
#include <windows.h>

#include <utility>

#include "mensagens/motivos.hpp"
#include "sistema/windows/mensagem_do_sistema.hpp"
#include "texto/utf16.hpp"

namespace motivos {

namespace {

// Códigos que os cabeçalhos do MinGW não nomeiam.
constexpr DWORD erro_virus_detectado = 225;          // ERROR_VIRUS_INFECTED
constexpr DWORD erro_virus_apagado = 226;            // ERROR_VIRUS_DELETED
constexpr DWORD erro_provedor_nuvem_parado = 362;    // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING
constexpr DWORD erro_cota_de_disco_excedida = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

constexpr std::pair<DWORD, std::string_view> tabela_windows[] = {
    {ERROR_FILE_NOT_FOUND, "arquivo ou pasta não encontrado"},
    {ERROR_PATH_NOT_FOUND, "caminho não encontrado (uma das pastas dele não existe)"},
    {ERROR_TOO_MANY_OPEN_FILES, "arquivos abertos demais neste programa"},
    {ERROR_ACCESS_DENIED, "permissão negada"},
    {ERROR_INVALID_HANDLE, "ela não está aberta"},
    {ERROR_NOT_ENOUGH_MEMORY, "memória insuficiente"},
    {ERROR_OUTOFMEMORY, "memória insuficiente"},
    {ERROR_INVALID_DRIVE, "a unidade de disco não existe"},
    {ERROR_NOT_SAME_DEVICE, "os dois caminhos estão em unidades diferentes"},
    {ERROR_WRITE_PROTECT, "a mídia está protegida contra gravação"},
    {ERROR_NOT_READY, "o dispositivo não está pronto (falta a mídia?)"},
    {ERROR_CRC, "erro de dados no dispositivo (CRC)"},
    {ERROR_SEEK, "o dispositivo não encontrou a área pedida"},
    {ERROR_SECTOR_NOT_FOUND, "o dispositivo não encontrou o setor pedido"},
    {ERROR_WRITE_FAULT, "o dispositivo falhou ao gravar"},
    {ERROR_READ_FAULT, "o dispositivo falhou ao ler"},
    {ERROR_GEN_FAILURE, "o dispositivo não está funcionando"},
    {ERROR_SHARING_VIOLATION,
     "o arquivo está aberto em outro programa, que não permite este acesso (feche-o e tente de "
     "novo)"},
    {ERROR_LOCK_VIOLATION, "outro programa travou uma parte do arquivo"},
    {ERROR_HANDLE_EOF, "o arquivo terminou antes do esperado"},
    {ERROR_HANDLE_DISK_FULL, "não há espaço livre no disco"},
    {ERROR_NOT_SUPPORTED, "operação não aceita por este sistema de arquivos"},
    {ERROR_REM_NOT_LIST, "o computador da rede não está disponível"},
    {ERROR_BAD_NETPATH, "o caminho de rede não foi encontrado"},
    {ERROR_NETWORK_BUSY, "a rede está ocupada"},
    {ERROR_DEV_NOT_EXIST, "o dispositivo de rede não existe mais"},
    {ERROR_UNEXP_NET_ERR, "erro inesperado na rede"},
    {ERROR_NETNAME_DELETED,
     "o nome de rede não está mais disponível (a conexão com a pasta compartilhada caiu)"},
    {ERROR_NETWORK_ACCESS_DENIED, "o acesso à rede foi negado"},
    {ERROR_BAD_NET_NAME, "o nome de rede não foi encontrado"},
    {ERROR_FILE_EXISTS, "o arquivo já existe"},
    {ERROR_CANNOT_MAKE, "não foi possível criar o arquivo ou a pasta"},
    {ERROR_INVALID_PARAMETER, "o sistema recusou o pedido (parâmetro inválido)"},
    {ERROR_BROKEN_PIPE, "quem a lia já a fechou"},
    {ERROR_NO_DATA, "quem a lia já a fechou"},
    {ERROR_PIPE_NOT_CONNECTED, "quem a lia já a fechou"},
    {ERROR_OPEN_FAILED, "não foi possível abrir o arquivo"},
    {ERROR_BUFFER_OVERFLOW, "o nome é longo demais"},
    {ERROR_DISK_FULL, "não há espaço livre no disco"},
    {ERROR_INVALID_NAME, "o nome do arquivo, da pasta ou da unidade não é válido"},
    {ERROR_DIR_NOT_EMPTY, "a pasta não está vazia"},
    {ERROR_PATH_BUSY, "o caminho está em uso"},
    {ERROR_BAD_PATHNAME, "o caminho não é válido"},
    {ERROR_BUSY, "o recurso está em uso"},
    {ERROR_ALREADY_EXISTS, "já existe algo com esse nome"},
    {ERROR_FILENAME_EXCED_RANGE, "o nome ou o caminho é longo demais"},
    {ERROR_FILE_TOO_LARGE, "o arquivo é grande demais para este sistema de arquivos"},
    {erro_virus_detectado, "o antivírus bloqueou o arquivo (ele contém um vírus)"},
    {erro_virus_apagado, "o antivírus apagou o arquivo (ele continha um vírus)"},
    {ERROR_DIRECTORY, "não é uma pasta"},
    {ERROR_DELETE_PENDING, "o arquivo está sendo apagado"},
    {ERROR_OPERATION_ABORTED, "a operação foi cancelada"},
    {ERROR_IO_DEVICE, "erro de entrada/saída no dispositivo"},
    {ERROR_UNRECOGNIZED_VOLUME, "a unidade não tem um sistema de arquivos reconhecido"},
    {ERROR_FILE_INVALID, "o volume do arquivo foi alterado por fora (a mídia foi trocada?)"},
    {ERROR_USER_MAPPED_FILE, "o arquivo está mapeado na memória de outro programa"},
    {ERROR_NETWORK_UNREACHABLE, "a rede não pode ser alcançada"},
    {ERROR_CONNECTION_ABORTED, "a conexão com o local de rede foi interrompida"},
    {erro_cota_de_disco_excedida, "a cota de disco do usuário se esgotou"},
    {ERROR_FILE_CORRUPT, "o arquivo ou a pasta está corrompido e não pode ser lido"},
    {ERROR_DISK_CORRUPT, "a estrutura do disco está corrompida e não pode ser lida"},
    {ERROR_NO_SYSTEM_RESOURCES, "faltam recursos do sistema para concluir a operação"},
    {ERROR_COMMITMENT_LIMIT, "a memória virtual se esgotou"},
    {ERROR_NOT_ENOUGH_QUOTA, "a cota do processo não basta para concluir a operação"},
    {ERROR_CANT_ACCESS_FILE, "o arquivo não pode ser acessado"},
    {ERROR_CANT_RESOLVE_FILENAME, "o nome não leva a arquivo algum (um ciclo de links?)"},
    {ERROR_ENCRYPTION_FAILED, "falhou a cifragem do arquivo"},
    {ERROR_FILE_OFFLINE, "o arquivo não está disponível agora (está fora do disco local)"},
    {erro_provedor_nuvem_parado,
     "o serviço de sincronização que guarda o arquivo não está em execução"},
};

// O texto do Windows para o código no idioma pedido, numa linha só; vazio se
// ele não tem.
std::string mensagem_do_windows(DWORD codigo, DWORD idioma) {
  const std::wstring texto = sistema::mensagem_do_sistema(codigo, idioma);
  std::wstring_view v = texto;
  // O texto vem com ponto final e fim de linha; a mensagem é uma linha só.
  while (!v.empty() &&
         (v.back() == L'\r' || v.back() == L'\n' || v.back() == L' ' || v.back() == L'.')) {
    v.remove_suffix(1);
  }
  std::string r = utf16::para_utf8<wchar_t>(v);
  // Dentro do texto, um fim de linha vira espaço.
  for (char& c : r) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return r;
}

}  // namespace

std::optional<std::string_view> de_errno(int valor) { return da_biblioteca(valor); }

std::optional<std::string_view> do_sistema(int valor) {
  for (const auto& [codigo, texto] : tabela_windows) {
    if (static_cast<int>(codigo) == valor) return texto;
  }
  return std::nullopt;
}

// Fora da tabela, o texto do Windows: em português do Brasil se ele o tem,
// senão no idioma do sistema.
std::string texto_do_sistema(const std::error_code& codigo) {
  if (codigo.category() != std::system_category()) return codigo.message();
  const auto valor = static_cast<DWORD>(codigo.value());
  std::string r =
      mensagem_do_windows(valor, MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN));
  if (r.empty()) r = mensagem_do_windows(valor, 0);
  if (r.empty()) r = "erro desconhecido";
  return r;
}

std::string_view liberar_somente_leitura() {
  return "desmarque \"Somente leitura\" nas propriedades dele, ou apague-o";
}

}  // namespace motivos
