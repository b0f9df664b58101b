// Os arquivos no Windows: nomes em UTF-16 do começo ao fim (o caminho nunca
// passa pela página de código ANSI, que não teria todos os nomes possíveis),
// e a identidade de um arquivo dada pelo número de série do volume e pelo
// índice do arquivo nele.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "falha.hpp"
#include "sistema_arquivos.hpp"
#include "tamanhos.hpp"

namespace sistema {

namespace {

const std::intptr_t fechado = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

constexpr std::size_t fatia = tamanhos::fatia_leitura;

std::error_code erro_atual() { return {static_cast<int>(GetLastError()), std::system_category()}; }

[[noreturn]] void recusar(const std::filesystem::path& caminho, operacao passo,
                          std::error_code codigo) {
  throw falha(caminho, erro_sistema{passo, codigo});
}

// Fecha o arquivo ao sair do escopo, também numa falha.
struct arquivo_aberto {
  HANDLE h;
  ~arquivo_aberto() { CloseHandle(h); }
};

identidade_arquivo identidade(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// O Windows responde "acesso negado" a quem abre uma pasta como arquivo; a
// mensagem diz o que de fato está no caminho.
std::error_code erro_ao_abrir(const std::filesystem::path& caminho) {
  const DWORD erro = GetLastError();
  if (erro == ERROR_ACCESS_DENIED) {
    const DWORD atributos = GetFileAttributesW(caminho.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::make_error_code(std::errc::is_a_directory);
    }
  }
  return {static_cast<int>(erro), std::system_category()};
}

// Lê até encher [dados, dados + n) ou até o fim; devolve quanto leu.
std::size_t ler_ate(HANDLE h, char* dados, std::size_t n, const std::filesystem::path& caminho) {
  std::size_t lido = 0;
  while (lido < n) {
    DWORD r = 0;
    if (!ReadFile(h, dados + lido, static_cast<DWORD>(std::min(n - lido, fatia)), &r, nullptr)) {
      recusar(caminho, operacao::ler_arquivo, erro_atual());
    }
    if (r == 0) break;
    lido += r;
  }
  return lido;
}

bloco_memoria reservar(std::size_t capacidade, const std::filesystem::path& caminho) {
  auto bloco = bloco_memoria::reservar(capacidade);
  if (!bloco)
    recusar(caminho, operacao::ler_arquivo, std::make_error_code(std::errc::not_enough_memory));
  return std::move(*bloco);
}

std::string em_utf8(std::wstring_view texto) {
  if (texto.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n,
                      nullptr, nullptr);
  return r;
}

}  // namespace

arquivo_lido ler_arquivo_inteiro(const std::filesystem::path& caminho) {
  const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) recusar(caminho, operacao::ler_arquivo, erro_ao_abrir(caminho));
  const arquivo_aberto guarda{h};

  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    recusar(caminho, operacao::ler_arquivo, erro_atual());
  }
  if (GetFileType(h) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw falha(caminho, erro_nao_regular{});
  }

  arquivo_lido r;
  r.identidade = identidade(info);
  // Um byte além do tamanho conhecido revela, sem outra leitura, se o arquivo
  // cresceu desde que o tamanho foi visto.
  const std::uint64_t tamanho = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  std::size_t capacidade = static_cast<std::size_t>(tamanho) + 1;
  r.dados = reservar(capacidade, caminho);
  r.tamanho = ler_ate(h, r.dados.dados(), capacidade, caminho);
  while (r.tamanho == capacidade) {
    capacidade *= 2;
    bloco_memoria maior = reservar(capacidade, caminho);
    std::memcpy(maior.dados(), r.dados.dados(), r.tamanho);
    r.dados = std::move(maior);
    r.tamanho += ler_ate(h, r.dados.dados() + r.tamanho, capacidade - r.tamanho, caminho);
  }
  return r;
}

arquivo_saida::arquivo_saida(const std::filesystem::path& caminho,
                             const identidade_arquivo& entrada)
    : caminho_(caminho), descritor_(fechado) {
  // OPEN_ALWAYS abre sem esvaziar: só depois de saber que não é a entrada.
  const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    recusar(caminho, operacao::gravar_arquivo, erro_ao_abrir(caminho));
  }
  descritor_ = reinterpret_cast<std::intptr_t>(h);

  const auto desistir = [&] {
    CloseHandle(h);
    descritor_ = fechado;
  };
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    const auto codigo = erro_atual();
    desistir();
    recusar(caminho, operacao::gravar_arquivo, codigo);
  }
  if (identidade(info) == entrada) {
    desistir();
    throw falha(caminho, erro_mesmo_arquivo{});
  }
  if (GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
    const auto codigo = erro_atual();
    desistir();
    recusar(caminho, operacao::gravar_arquivo, codigo);
  }
}

arquivo_saida::~arquivo_saida() {
  if (descritor_ != fechado) descartar();
}

bool arquivo_saida::descartar() {
  const HANDLE h = reinterpret_cast<HANDLE>(descritor_);
  descritor_ = fechado;
  // Se a remoção não der certo, o arquivo ao menos não fica com metade do
  // texto.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  return remover();
}

bool arquivo_saida::remover() const {
  return DeleteFileW(caminho_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void arquivo_saida::escrever(std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(descritor_);
  while (!bytes.empty()) {
    DWORD escritos = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), fatia)),
                              &escritos, nullptr);
    if (!ok || escritos == 0) {
      const auto codigo = !ok ? erro_atual() : std::make_error_code(std::errc::io_error);
      const bool removido = descartar();
      throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, codigo, true, removido});
    }
    bytes.remove_prefix(escritos);
  }
}

void arquivo_saida::fechar() {
  const HANDLE h = reinterpret_cast<HANDLE>(descritor_);
  descritor_ = fechado;
  if (!CloseHandle(h)) {
    const auto codigo = erro_atual();
    const bool removido = remover();
    throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, codigo, true, removido});
  }
}

bool tem_outro_nome(const std::filesystem::path& caminho) {
  // FILE_FLAG_OPEN_REPARSE_POINT abre o próprio link, não o seu destino.
  const HANDLE h = CreateFileW(
      caminho.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const arquivo_aberto guarda{h};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks >= 2;
}

std::string texto_caminho(const std::filesystem::path& caminho) {
  return em_utf8(caminho.native());
}

}  // namespace sistema
