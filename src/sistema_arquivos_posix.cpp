#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "falha.hpp"
#include "sistema_arquivos.hpp"

namespace sistema {

namespace {

constexpr int fechado = -1;

std::error_code erro_atual() { return {errno, std::generic_category()}; }

[[noreturn]] void recusar(const std::filesystem::path& caminho, operacao passo,
                          std::error_code codigo) {
  throw falha(caminho, erro_sistema{passo, codigo});
}

// Uma interrupção (Ctrl-C, SIGTERM, SIGHUP) no meio de uma gravação encerra o
// programa como sempre, mas antes remove o arquivo incompleto, como numa falha
// de escrita: nada meio gravado fica parecendo uma conversão. O tratador só
// usa chamadas permitidas dentro de um sinal.
namespace interrupcao {

char caminho[4096];
volatile std::sig_atomic_t descritor = fechado;

extern "C" void ao_interromper(int sinal) {
  const int fd = descritor;
  if (fd != fechado) {
    [[maybe_unused]] const int zerado = ::ftruncate(fd, 0);
    ::unlink(caminho);
  }
  ::signal(sinal, SIG_DFL);
  ::raise(sinal);
}

bool instalar() {
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction atual {};
    // Um sinal que quem iniciou o programa mandou ignorar continua ignorado.
    if (::sigaction(sinal, nullptr, &atual) != 0 || atual.sa_handler == SIG_IGN) continue;
    struct sigaction nova {};
    nova.sa_handler = ao_interromper;
    sigemptyset(&nova.sa_mask);
    ::sigaction(sinal, &nova, nullptr);
  }
  return true;
}

[[maybe_unused]] const bool instalado = instalar();

void vigiar(const std::filesystem::path& p, int fd) {
  const auto& nome = p.native();
  if (nome.size() >= sizeof caminho) return;
  std::memcpy(caminho, nome.c_str(), nome.size() + 1);
  descritor = fd;
}

void esquecer() { descritor = fechado; }

}  // namespace interrupcao

// Fecha o descritor ao sair do escopo, também numa falha.
struct descritor_lido {
  int fd;
  ~descritor_lido() { ::close(fd); }
};

// Lê até encher [dados, dados + n) ou até o fim; devolve quanto leu. Quando
// uma leitura vem mais curta que o pedido e o total já é `anunciado` (o
// tamanho que o fstat deu), o fim chegou: pedir de novo só para ouvir zero
// custaria uma chamada ao sistema a mais por arquivo.
std::size_t ler_ate(int fd, char* dados, std::size_t n, std::size_t anunciado,
                    const std::filesystem::path& caminho) {
  std::size_t lido = 0;
  while (lido < n) {
    const ssize_t r = ::read(fd, dados + lido, n - lido);
    if (r < 0) {
      if (errno == EINTR) continue;
      recusar(caminho, operacao::ler_arquivo, erro_atual());
    }
    if (r == 0) break;
    const bool curta = static_cast<std::size_t>(r) < n - lido;
    lido += static_cast<std::size_t>(r);
    if (curta && lido == anunciado) break;
  }
  return lido;
}

bloco_memoria reservar(std::size_t capacidade, const std::filesystem::path& caminho) {
  auto bloco = bloco_memoria::reservar(capacidade);
  if (!bloco)
    recusar(caminho, operacao::ler_arquivo, std::make_error_code(std::errc::not_enough_memory));
  return std::move(*bloco);
}

}  // namespace

arquivo_lido ler_arquivo_inteiro(const std::filesystem::path& caminho) {
  // O_NONBLOCK: se no lugar do arquivo regular examinado surgiu um FIFO, a
  // abertura não fica à espera de quem escreva nele.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) recusar(caminho, operacao::ler_arquivo, erro_atual());
  const descritor_lido guarda{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) recusar(caminho, operacao::ler_arquivo, erro_atual());
  if (!S_ISREG(st.st_mode)) {
    throw falha(caminho, erro_nao_regular{});
  }

  arquivo_lido r;
  r.identidade = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  // Um byte além do tamanho conhecido revela, sem outra leitura, se o arquivo
  // cresceu desde o fstat.
  const auto anunciado = static_cast<std::size_t>(st.st_size);
  std::size_t capacidade = anunciado + 1;
  r.dados = reservar(capacidade, caminho);
  r.tamanho = ler_ate(fd, r.dados.dados(), capacidade, anunciado, caminho);
  while (r.tamanho == capacidade) {
    capacidade *= 2;
    bloco_memoria maior = reservar(capacidade, caminho);
    std::memcpy(maior.dados(), r.dados.dados(), r.tamanho);
    r.dados = std::move(maior);
    r.tamanho +=
        ler_ate(fd, r.dados.dados() + r.tamanho, capacidade - r.tamanho, SIZE_MAX, caminho);
  }
  return r;
}

arquivo_saida::arquivo_saida(const std::filesystem::path& caminho,
                             const identidade_arquivo& entrada)
    : caminho_(caminho), descritor_(fechado) {
  // O caso comum, a primeira conversão: um arquivo criado agora não pode ser
  // uma entrada nem tem o que esvaziar.
  const int novo = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (novo >= 0) {
    descritor_ = novo;
    interrupcao::vigiar(caminho, novo);
    return;
  }
  if (errno != EEXIST) recusar(caminho, operacao::gravar_arquivo, erro_atual());
  // Já existe algo nesse caminho. Abre sem esvaziar: só depois de saber que
  // não é a entrada.
  const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) recusar(caminho, operacao::gravar_arquivo, erro_atual());
  descritor_ = fd;

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const auto codigo = erro_atual();
    ::close(fd);
    descritor_ = fechado;
    recusar(caminho, operacao::gravar_arquivo, codigo);
  }
  const identidade_arquivo esta{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
  if (esta == entrada) {
    ::close(fd);
    descritor_ = fechado;
    throw falha(caminho, erro_mesmo_arquivo{});
  }
  interrupcao::vigiar(caminho, fd);
  // Um arquivo que já está vazio não é truncado: no ext4, truncar faz o
  // fechamento mandar os dados ao disco na hora, o que custa caro a cada um de
  // milhares de arquivos pequenos recém-criados.
  if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    const auto codigo = erro_atual();
    interrupcao::esquecer();
    ::close(fd);
    descritor_ = fechado;
    recusar(caminho, operacao::gravar_arquivo, codigo);
  }
  // De volta ao modo bloqueante para as escritas. Num arquivo regular o modo
  // não muda nada, e são duas chamadas ao sistema a menos por arquivo.
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

arquivo_saida::~arquivo_saida() {
  if (descritor_ != fechado) descartar();
}

bool arquivo_saida::descartar() {
  const int fd = static_cast<int>(descritor_);
  descritor_ = fechado;
  interrupcao::esquecer();
  // Se o caminho leva, por um link, a um arquivo de outro lugar, o link some,
  // mas o destino também não deve ficar com metade do texto. Um dispositivo
  // como /dev/full não tem tamanho a zerar: a falha aqui não importa.
  [[maybe_unused]] const int zerado = ::ftruncate(fd, 0);
  ::close(fd);
  return remover();
}

bool arquivo_saida::remover() const { return ::unlink(caminho_.c_str()) == 0 || errno == ENOENT; }

void arquivo_saida::escrever(std::string_view bytes) {
  const int fd = static_cast<int>(descritor_);
  while (!bytes.empty()) {
    const ssize_t r = ::write(fd, bytes.data(), bytes.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const auto codigo = r < 0 ? erro_atual() : std::make_error_code(std::errc::io_error);
      const bool removido = descartar();
      throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, codigo, true, removido});
    }
    bytes.remove_prefix(static_cast<std::size_t>(r));
  }
}

void arquivo_saida::fechar() {
  const int fd = static_cast<int>(descritor_);
  descritor_ = fechado;
  // Todos os bytes já foram entregues: daqui em diante uma interrupção não
  // tem o que remover.
  interrupcao::esquecer();
  // Erros de escrita adiados (num disco de rede, por exemplo) aparecem aqui.
  if (::close(fd) != 0 && errno != EINTR) {
    const auto codigo = erro_atual();
    const bool removido = remover();
    throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, codigo, true, removido});
  }
}

bool tem_outro_nome(const std::filesystem::path& caminho) {
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink >= 2);
}

std::string texto_caminho(const std::filesystem::path& caminho) { return caminho.native(); }

}  // namespace sistema
