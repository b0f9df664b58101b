// As primitivas de arquivos no Windows: uma chamada ao sistema cada. Nomes em
// UTF-16 do começo ao fim (o caminho nunca passa pela página de código ANSI,
// que não teria todos os nomes possíveis), sempre na forma absoluta estendida
// (\\?\C:\..., \\?\UNC\servidor\...): con.txt, nul.a.txt e aux.txt são
// arquivos como outros, e o limite de 260 caracteres não se aplica. A
// identidade de um arquivo é o número de série do volume e o número do
// arquivo nele.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sistema/arquivos.hpp"
#include "sistema/windows/erro.hpp"
#include "sistema/windows/ponto_de_nova_analise.hpp"
#include "tamanhos.hpp"

namespace sistema {

namespace {

using texto = std::wstring;

// A pasta atual na forma estendida, lida uma vez: o programa nunca a muda.
const texto& pasta_atual() {
  static const texto atual = [] {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    texto t(n, L'\0');
    t.resize(GetCurrentDirectoryW(n, t.data()));
    if (t.starts_with(L"\\\\?\\")) return t;
    if (t.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + t.substr(2);
    return L"\\\\?\\" + t;
  }();
  return atual;
}

// A forma estendida de um caminho: o prefixo não admite / nem . e .., que o
// sistema resolveria nas outras formas.
texto estendido(const std::filesystem::path& caminho) {
  texto c = caminho.native();
  std::replace(c.begin(), c.end(), L'/', L'\\');
  if (c.starts_with(L"\\\\?\\")) return c;
  texto r;
  if (c.starts_with(L"\\\\")) {
    r = L"\\\\?\\UNC\\";
    c.erase(0, 2);
  } else if (c.size() >= 2 && c[1] == L':') {
    r = L"\\\\?\\";
  } else {
    r = pasta_atual();
  }
  std::size_t inicio = 0;
  while (inicio <= c.size()) {
    const std::size_t fim = std::min(c.find(L'\\', inicio), c.size());
    const std::wstring_view parte(c.data() + inicio, fim - inicio);
    if (parte == L"..") {
      const auto barra = r.rfind(L'\\');
      if (barra != texto::npos && barra > 7) r.erase(barra);
    } else if (!parte.empty() && parte != L".") {
      if (!r.empty() && r.back() != L'\\') r += L'\\';
      r += parte;
    }
    inicio = fim + 1;
  }
  return r;
}

identidade_arquivo identidade(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Se o arquivo aberto, com estes atributos, leva a outro lugar. Sem a marca,
// ele é tomado por um link: nada que talvez leve a outro lugar é substituído
// nem removido como arquivo.
bool leva_a_outro_lugar_aberto(HANDLE h, DWORD atributos) {
  if (!(atributos & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO marca{};
  return !GetFileInformationByHandleEx(h, FileAttributeTagInfo, &marca, sizeof marca) ||
         leva_a_outro_lugar(marca.FileAttributes, marca.ReparseTag);
}

tipo_arquivo tipo(HANDLE h, DWORD atributos, bool seguir) {
  if (!seguir && leva_a_outro_lugar_aberto(h, atributos)) return tipo_arquivo::link;
  if (atributos & FILE_ATTRIBUTE_DIRECTORY) return tipo_arquivo::pasta;
  return GetFileType(h) == FILE_TYPE_DISK ? tipo_arquivo::regular : tipo_arquivo::outro;
}

// O Windows responde "acesso negado" a quem abre uma pasta como arquivo; a
// mensagem diz o que de fato está no caminho.
std::error_code erro_ao_abrir(const texto& caminho) {
  const DWORD erro = GetLastError();
  if (erro == ERROR_ACCESS_DENIED) {
    const DWORD atributos = GetFileAttributesW(caminho.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::make_error_code(std::errc::is_a_directory);
    }
  }
  return erro_windows(erro);
}

constexpr DWORD compartilhar_tudo = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// O Windows responde "acesso negado" a quem substitui um arquivo que outro
// programa (uma planilha, um visualizador) tem aberto sem compartilhar a
// remoção, o mesmo de um arquivo somente leitura. Quem o abre para removê-lo
// ouve a resposta que distingue os dois: "em uso". Uma pasta no lugar não se
// abre assim (sem FILE_FLAG_BACKUP_SEMANTICS), e continua "acesso negado".
bool aberto_sem_compartilhar_a_remocao(const texto& caminho) {
  const HANDLE h = CreateFileW(caminho.c_str(), DELETE, compartilhar_tudo, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::error_code abrir_leitura(const std::filesystem::path& caminho, arquivo& a) {
  const texto c = estendido(caminho);
  const HANDLE h = CreateFileW(c.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return erro_ao_abrir(c);
  a = arquivo(h);
  return {};
}

std::error_code examinar(const arquivo& a, estado_arquivo& e) {
  // A identidade e o tamanho numa chamada; as datas, com a de mudança, que
  // a primeira não traz, noutra.
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO datas{};
  if (!GetFileInformationByHandle(a.handle(), &info) ||
      !GetFileInformationByHandleEx(a.handle(), FileBasicInfo, &datas, sizeof datas)) {
    return erro_atual();
  }
  e.tipo = tipo(a.handle(), info.dwFileAttributes, true);
  e.tamanho = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  e.identidade = identidade(info);
  e.modificado = datas.LastWriteTime.QuadPart;
  e.mudado = datas.ChangeTime.QuadPart;
  return {};
}

std::error_code examinar(const std::filesystem::path& caminho, bool seguir_links,
                         estado_arquivo& e) {
  const texto c = estendido(caminho);
  const DWORD opcoes =
      FILE_FLAG_BACKUP_SEMANTICS | (seguir_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h = CreateFileW(c.c_str(), FILE_READ_ATTRIBUTES, compartilhar_tudo, nullptr,
                               OPEN_EXISTING, opcoes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return erro_atual();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  const std::error_code ec = ok ? std::error_code{} : erro_atual();
  if (ok) {
    e.tipo = tipo(h, info.dwFileAttributes, seguir_links);
    e.tamanho = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    e.identidade = identidade(info);
    e.somente_leitura = !seguir_links && e.tipo == tipo_arquivo::regular &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  }
  CloseHandle(h);
  return ec;
}

std::error_code ler(const arquivo& a, char* dados, std::size_t n, std::size_t& lidos) {
  DWORD r = 0;
  if (!ReadFile(a.handle(), dados, static_cast<DWORD>(std::min(n, tamanhos::fatia_leitura)), &r,
                nullptr)) {
    return erro_atual();
  }
  lidos = r;
  return {};
}

std::error_code escrever(arquivo::nativo h, const char* dados, std::size_t n,
                         std::size_t& escritos) {
  DWORD r = 0;
  if (!WriteFile(h, dados, static_cast<DWORD>(std::min(n, tamanhos::fatia_leitura)), &r, nullptr)) {
    return erro_atual();
  }
  if (r == 0) return std::make_error_code(std::errc::io_error);
  escritos = r;
  return {};
}

std::error_code fechar(arquivo::nativo h) noexcept {
  return CloseHandle(h) ? std::error_code{} : erro_atual();
}

// Os direitos do temporário, aberto uma vez só do começo ao fim: escrever,
// ler os seus atributos (a identidade), removê-lo e renomeá-lo pelo próprio
// handle, e receber o descritor de segurança e os atributos da saída que ele
// vai substituir. Dar o dono (WRITE_OWNER) é pedido à parte: onde as regras
// da pasta não o dão a quem cria, o temporário nasce sem esse direito, e o
// dono do antigo não passa ao novo.
constexpr DWORD acesso_temporario =
    GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE | READ_CONTROL | WRITE_DAC;

std::error_code criar_exclusivo(const std::filesystem::path& caminho, arquivo& a) {
  // Sem FILE_SHARE_DELETE, do primeiro instante ao último: enquanto aberto,
  // nenhum outro processo o remove nem o renomeia, e nenhuma outra execução
  // o toma por sobra (ela o abriria sem compartilhar nada).
  const texto c = estendido(caminho);
  HANDLE h = CreateFileW(c.c_str(), acesso_temporario | WRITE_OWNER, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    h = CreateFileW(c.c_str(), acesso_temporario, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return erro_ao_abrir(c);
  a = arquivo(h);
  return {};
}

// O Windows não tem arquivos sem nome: o temporário tem nome desde a
// criação, e já nasce travado (sem compartilhar a remoção).
std::error_code criar_anonimo(const std::filesystem::path&, arquivo&) {
  return std::make_error_code(std::errc::not_supported);
}

std::error_code travar(const arquivo&) { return std::make_error_code(std::errc::not_supported); }

std::error_code dar_nome(const arquivo&, const std::filesystem::path&) {
  return std::make_error_code(std::errc::not_supported);
}

// Num disco local, WriteFile já recusa o que não cabe (disco cheio, cota).
// Num compartilhamento de rede, o cliente guarda a escrita e só a entrega
// depois: os erros dela apareceriam ao fechar o arquivo, já com o nome da
// saída. Ali, a escrita é entregue agora, antes do rename.
std::error_code confirmar_escrita(arquivo& a) {
  FILE_REMOTE_PROTOCOL_INFO remoto{};
  if (!GetFileInformationByHandleEx(a.handle(), FileRemoteProtocolInfo, &remoto, sizeof remoto)) {
    return {};
  }
  return FlushFileBuffers(a.handle()) ? std::error_code{} : erro_atual();
}

// O Windows não tem como só começar a descarga: FlushFileBuffers, antes do
// nome, faz tudo.
void iniciar_descarga(const arquivo&) noexcept {}

std::error_code descarregar(const arquivo& a) {
  return FlushFileBuffers(a.handle()) ? std::error_code{} : erro_atual();
}

std::error_code descarregar_pasta(const std::filesystem::path&) { return {}; }

std::error_code descarregar_sistema_de_arquivos(const std::filesystem::path&) {
  return std::make_error_code(std::errc::not_supported);
}

std::error_code renomear(const arquivo& a, const std::filesystem::path&,
                         const std::filesystem::path& para, bool substituir) {
  // Pelo próprio handle, que nenhum outro processo pode ter tirado do lugar:
  // o arquivo renomeado é sempre o que este processo escreveu. O destino vai
  // na forma do núcleo do sistema (\??\C:\..., \??\UNC\...).
  texto destino = estendido(para);
  destino[1] = L'?';
  const std::size_t bytes = destino.size() * sizeof(wchar_t);
  std::vector<char> pedido(offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(pedido.data());
  info->ReplaceIfExists = substituir;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(info->FileName, destino.c_str(), bytes + sizeof(wchar_t));
  if (SetFileInformationByHandle(a.handle(), FileRenameInfo, info,
                                 static_cast<DWORD>(pedido.size()))) {
    return {};
  }
  const DWORD erro = GetLastError();
  // Sem substituir, uma pasta no caminho responde "acesso negado": quem
  // chama examina o que está lá.
  if (!substituir && erro == ERROR_ACCESS_DENIED) {
    return std::make_error_code(std::errc::file_exists);
  }
  if (erro == ERROR_ACCESS_DENIED && aberto_sem_compartilhar_a_remocao(estendido(para))) {
    return erro_windows(ERROR_SHARING_VIOLATION);
  }
  return erro_windows(erro);
}

std::error_code herdar_atributos(const arquivo& a, const std::filesystem::path& antigo,
                                 const estado_arquivo&) {
  const HANDLE d = a.handle();
  // O antigo, sem seguir um link que tenha tomado o seu lugar: um link ou
  // uma pasta não têm o que passar ao arquivo novo, nem um arquivo que já
  // sumiu.
  const HANDLE h = CreateFileW(estendido(antigo).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                               compartilhar_tudo, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const auto ec = erro_atual();
    return nao_existe(ec) ? std::error_code{} : ec;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::vector<char> seguranca;
  constexpr SECURITY_INFORMATION partes =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  std::error_code ec;
  if (!GetFileInformationByHandle(h, &info)) {
    ec = erro_atual();
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
             !leva_a_outro_lugar_aberto(h, info.dwFileAttributes)) {
    for (DWORD n = 1024;;) {
      seguranca.resize(n);
      if (GetKernelObjectSecurity(h, partes, seguranca.data(), n, &n)) break;
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || n <= seguranca.size()) {
        ec = erro_atual();
        break;
      }
    }
  }
  CloseHandle(h);
  if (ec || seguranca.empty()) return ec;

  // A lista de acesso, como o antigo a tinha (e, com ela, se herda ou não
  // da pasta). O dono e o grupo, onde o processo pode dá-los: um usuário
  // comum não dá a outro um arquivo seu, e o arquivo fica com quem o criou.
  if (!SetKernelObjectSecurity(d, DACL_SECURITY_INFORMATION, seguranca.data())) {
    return erro_atual();
  }
  SetKernelObjectSecurity(d, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                          seguranca.data());

  // Os atributos que dizem como o arquivo é tratado (oculto, do sistema, a
  // marca de arquivamento, fora da indexação). Somente leitura nunca chega
  // aqui: uma saída antiga assim é uma falha. As datas ficam (zero: sem
  // mudança).
  constexpr DWORD herdados = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basico{};
  basico.FileAttributes = info.dwFileAttributes & herdados;
  if (basico.FileAttributes == 0) basico.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(d, FileBasicInfo, &basico, sizeof basico) ? std::error_code{}
                                                                              : erro_atual();
}

std::error_code remover(const std::filesystem::path& caminho) {
  return DeleteFileW(estendido(caminho).c_str()) ? std::error_code{} : erro_atual();
}

bool remover_sobra(const std::filesystem::path& caminho) {
  // Sem compartilhar nada: se alguém ainda o tem aberto (uma execução viva,
  // em qualquer sessão ou máquina que use a pasta), a abertura falha, e a
  // sobra fica. Aberto assim, ninguém o reabre até ele sumir.
  const HANDLE h = CreateFileW(estendido(caminho).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_DISPOSITION_INFO remover{TRUE};
  const bool removida =
      GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !leva_a_outro_lugar_aberto(h, info.dwFileAttributes) &&
      SetFileInformationByHandle(h, FileDispositionInfo, &remover, sizeof remover);
  CloseHandle(h);
  return removida;
}

std::error_code criar_pastas(const std::filesystem::path& pasta) {
  const texto c = estendido(pasta);
  if (CreateDirectoryW(c.c_str(), nullptr)) return {};
  const DWORD erro = GetLastError();
  const auto barra = c.rfind(L'\\');
  if (erro != ERROR_PATH_NOT_FOUND || barra == texto::npos || barra <= 7) {
    return erro_windows(erro);
  }
  if (const auto ec = criar_pastas(std::filesystem::path(c.substr(0, barra)))) return ec;
  return CreateDirectoryW(c.c_str(), nullptr) ? std::error_code{} : erro_atual();
}

std::error_code listar(const std::filesystem::path& pasta, std::vector<entrada_pasta>& entradas) {
  // As entradas vêm em lotes, numa área desta listagem só (alinhada a 8, como
  // as estruturas que o sistema põe nela), pedida antes de abrir a pasta.
  const auto memoria = std::make_unique_for_overwrite<std::uint64_t[]>(
      (tamanhos::area_listagem + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  char* const area = reinterpret_cast<char*>(memoria.get());
  const HANDLE h = CreateFileW(estendido(pasta).c_str(), FILE_LIST_DIRECTORY, compartilhar_tudo,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return erro_atual();
  BY_HANDLE_FILE_INFORMATION da_pasta{};
  if (!GetFileInformationByHandle(h, &da_pasta)) {
    const auto ec = erro_atual();
    CloseHandle(h);
    return ec;
  }
  // A listagem traz o número de cada arquivo; o volume é o da pasta.
  std::error_code ec;
  for (;;) {
    if (!GetFileInformationByHandleEx(h, FileIdBothDirectoryInfo, area,
                                      static_cast<DWORD>(tamanhos::area_listagem))) {
      const DWORD erro = GetLastError();
      if (erro != ERROR_NO_MORE_FILES) ec = erro_windows(erro);
      break;
    }
    for (std::size_t pos = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(area + pos);
      const std::wstring_view nome(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (nome != L"." && nome != L"..") {
        entrada_pasta entrada;
        entrada.nome = std::filesystem::path(texto(nome));
        // Num ponto de nova análise, o campo dos atributos estendidos traz a
        // marca.
        if (!(e->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !leva_a_outro_lugar(e->FileAttributes, e->EaSize)) {
          entrada.regular = true;
          entrada.identidade = {da_pasta.dwVolumeSerialNumber,
                                static_cast<std::uint64_t>(e->FileId.QuadPart)};
        }
        entradas.push_back(std::move(entrada));
      }
      if (e->NextEntryOffset == 0) break;
      pos += e->NextEntryOffset;
    }
  }
  CloseHandle(h);
  return ec;
}

bool nao_leva_a_arquivo(const std::error_code& codigo) {
  if (codigo == std::errc::no_such_file_or_directory) return true;
  if (codigo.category() != std::system_category()) return false;
  switch (codigo.value()) {
    case ERROR_CANT_RESOLVE_FILENAME:  // um ciclo de links
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

bool nao_existe(const std::error_code& codigo) {
  if (codigo.category() != std::system_category()) {
    return codigo == std::errc::no_such_file_or_directory;
  }
  return codigo.value() == ERROR_FILE_NOT_FOUND || codigo.value() == ERROR_PATH_NOT_FOUND;
}

std::error_code acertar_caixa(const std::filesystem::path& caminho) {
  const texto c = estendido(caminho);
  WIN32_FIND_DATAW achado{};
  const HANDLE h = FindFirstFileW(c.c_str(), &achado);
  if (h == INVALID_HANDLE_VALUE) return erro_atual();
  FindClose(h);
  const auto barra = c.rfind(L'\\');
  const texto guardado = c.substr(0, barra + 1) + achado.cFileName;
  if (guardado == c) return {};
  return MoveFileExW(guardado.c_str(), c.c_str(), 0) ? std::error_code{} : erro_atual();
}

std::filesystem::path::string_type caminho_sistema(const std::filesystem::path& caminho) {
  return estendido(caminho);
}

bool separa_nomes(std::filesystem::path::value_type c) {
  return c == L'\\' || c == L'/' || c == L':';
}

std::uint64_t numero_do_processo() { return GetCurrentProcessId(); }

std::uint64_t ampliar_arquivos_abertos(std::uint64_t desejado) { return desejado; }

// Uma leitura com posição num handle síncrono: lê dali e deixa o ponteiro do
// arquivo depois do que leu.
std::error_code ler_em(const arquivo& a, std::uint64_t deslocamento, char* dados, std::size_t n,
                       std::size_t& lidos) {
  OVERLAPPED onde{};
  onde.Offset = static_cast<DWORD>(deslocamento);
  onde.OffsetHigh = static_cast<DWORD>(deslocamento >> 32);
  DWORD r = 0;
  lidos = 0;
  if (!ReadFile(a.handle(), dados, static_cast<DWORD>(std::min(n, tamanhos::fatia_leitura)), &r,
                &onde)) {
    return GetLastError() == ERROR_HANDLE_EOF ? std::error_code{} : erro_atual();
  }
  lidos = r;
  return {};
}

}  // namespace sistema
