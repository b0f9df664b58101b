// As primitivas de arquivos que todo sistema POSIX tem: uma chamada ao
// sistema cada, repetida quando volta interrompida. As que só o Linux tem (o arquivo sem nome, o
// rename sem substituir, o tipo do sistema de arquivos) estão em linux/arquivos.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sistema/arquivos.hpp"
#include "sistema/posix/erro.hpp"
#include "sistema/posix/repeticao.hpp"

namespace sistema {

namespace {

identidade_arquivo identidade(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t nanossegundos(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void preencher(const struct stat& st, estado_arquivo& e) {
  e.tipo = S_ISREG(st.st_mode)   ? tipo_arquivo::regular
           : S_ISDIR(st.st_mode) ? tipo_arquivo::pasta
           : S_ISLNK(st.st_mode) ? tipo_arquivo::link
                                 : tipo_arquivo::outro;
  e.tamanho = static_cast<std::uint64_t>(st.st_size);
  e.identidade = identidade(st);
  e.permissoes = static_cast<std::uint32_t>(st.st_mode & 07777);
  e.dono = static_cast<std::uint32_t>(st.st_uid);
  e.grupo = static_cast<std::uint32_t>(st.st_gid);
  e.modificado = nanossegundos(st.st_mtim);
  e.mudado = nanossegundos(st.st_ctim);
}

}  // namespace

std::error_code abrir_leitura(const std::filesystem::path& caminho, arquivo& a) {
  // O_NONBLOCK: se no lugar do arquivo regular examinado surgiu um FIFO, a
  // abertura não fica à espera de quem escreva nele.
  const int d = repetir_se_interrompida(
      [&] { return ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (d < 0) return erro_atual();
  a = arquivo(d);
  return {};
}

std::error_code examinar(const arquivo& a, estado_arquivo& e) {
  struct stat st {};
  if (repetir_se_interrompida([&] { return ::fstat(a.handle(), &st); }) != 0) return erro_atual();
  preencher(st, e);
  return {};
}

std::error_code examinar(const std::filesystem::path& caminho, bool seguir_links,
                         estado_arquivo& e) {
  struct stat st {};
  if (repetir_se_interrompida([&] {
        return seguir_links ? ::stat(caminho.c_str(), &st) : ::lstat(caminho.c_str(), &st);
      }) != 0) {
    return erro_atual();
  }
  preencher(st, e);
  // Quem roda o programa pode gravar no arquivo? (Como root, sempre.) O dono
  // com a permissão de escrita pode, sem perguntar ao sistema: nem uma ACL
  // restringe o dono.
  static const uid_t eu = ::geteuid();
  e.somente_leitura = !seguir_links && S_ISREG(st.st_mode) &&
                      !(st.st_uid == eu && (st.st_mode & S_IWUSR) != 0) &&
                      repetir_se_interrompida([&] {
                        return ::faccessat(AT_FDCWD, caminho.c_str(), W_OK, AT_EACCESS);
                      }) != 0 &&
                      errno == EACCES;
  return {};
}

std::error_code ler(const arquivo& a, char* dados, std::size_t n, std::size_t& lidos) {
  const ssize_t r = repetir_se_interrompida([&] { return ::read(a.handle(), dados, n); });
  if (r < 0) return erro_atual();
  lidos = static_cast<std::size_t>(r);
  return {};
}

std::error_code ler_em(const arquivo& a, std::uint64_t deslocamento, char* dados, std::size_t n,
                       std::size_t& lidos) {
  const ssize_t r = repetir_se_interrompida(
      [&] { return ::pread(a.handle(), dados, n, static_cast<off_t>(deslocamento)); });
  if (r < 0) return erro_atual();
  lidos = static_cast<std::size_t>(r);
  return {};
}

std::error_code escrever(arquivo::nativo d, const char* dados, std::size_t n,
                         std::size_t& escritos) {
  for (;;) {
    const ssize_t r = repetir_se_interrompida([&] { return ::write(d, dados, n); });
    if (r > 0) {
      escritos = static_cast<std::size_t>(r);
      return {};
    }
    if (r == 0) return std::make_error_code(std::errc::io_error);
    if (!sem_espaco_agora()) return erro_atual();
    if (const auto ec = esperar_espaco(d)) return ec;
  }
}

std::error_code fechar(arquivo::nativo d) noexcept {
  // Erros de escrita adiados (num disco de rede, por exemplo) aparecem aqui.
  if (::close(d) != 0 && errno != EINTR) return erro_atual();
  return {};
}

std::error_code criar_exclusivo(const std::filesystem::path& caminho, arquivo& a) {
  const int d = repetir_se_interrompida([&] {
    return ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
  if (d < 0) return erro_atual();
  arquivo novo(d);
  // A trava diz a uma execução seguinte que o temporário ainda tem dono.
  // Quem a tomou antes de nós vai removê-lo como sobra: o nome é dele.
  if (const auto ec = travar(novo)) {
    if (ec == std::errc::operation_would_block) return std::make_error_code(std::errc::file_exists);
    a = std::move(novo);
    return ec;
  }
  struct stat st {};
  if (repetir_se_interrompida([&] { return ::fstat(d, &st); }) != 0) {
    const auto ec = erro_atual();
    a = std::move(novo);
    return ec;
  }
  // Removido por quem tomou a trava antes de nós e já a soltou.
  if (st.st_nlink == 0) return std::make_error_code(std::errc::file_exists);
  a = std::move(novo);
  return {};
}

std::error_code travar(const arquivo& a) {
  if (repetir_se_interrompida([&] { return ::flock(a.handle(), LOCK_EX | LOCK_NB); }) == 0) {
    return {};
  }
  // Um sistema de arquivos que recusa travas (um em espaço de usuário sem
  // elas, alguns compartilhamentos de rede): o arquivo segue sem trava.
  // Nenhuma execução o toma por sobra, porque nenhuma consegue a trava dele.
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return {};
  return erro_atual();
}

std::error_code herdar_atributos(const arquivo& a, const std::filesystem::path&,
                                 const estado_arquivo& e) {
  const int d = a.handle();
  // O dono e o grupo só onde o processo pode (como root, ou o grupo de que
  // ele é membro); os bits de permissão sempre. Primeiro o dono: a troca de
  // dono apaga os bits set-user-ID e set-group-ID.
  // Sem chamada quando o arquivo novo já tem o que o antigo tinha: o dono e
  // o grupo do processo, e os bits que a máscara dá a um arquivo novo (o
  // caso comum, a saída antiga de uma execução anterior).
  static const uid_t eu = ::geteuid();
  static const gid_t meu_grupo = ::getegid();
  static const mode_t bits_de_arquivo_novo = [] {
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return static_cast<mode_t>(0666 & ~mascara);
  }();
  const auto dono = static_cast<uid_t>(e.dono);
  const auto grupo = static_cast<gid_t>(e.grupo);
  const auto bits = static_cast<mode_t>(e.permissoes & 0777);
  const bool outro_dono = dono != eu || grupo != meu_grupo;
  if (outro_dono && repetir_se_interrompida([&] { return ::fchown(d, dono, grupo); }) != 0 &&
      grupo != meu_grupo) {
    [[maybe_unused]] const int r =
        repetir_se_interrompida([&] { return ::fchown(d, static_cast<uid_t>(-1), grupo); });
  }
  if (!outro_dono && bits == bits_de_arquivo_novo) return {};
  return resultado(repetir_se_interrompida([&] { return ::fchmod(d, bits); }));
}

namespace {

// O sistema de arquivos não sabe descarregar (alguns em espaço de usuário,
// alguns de rede): não há o que esperar.
bool sem_descarga(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EROFS; }

}  // namespace

std::error_code descarregar(const arquivo& a) {
  if (repetir_se_interrompida([&] { return ::fdatasync(a.handle()); }) == 0) return {};
  if (sem_descarga(errno)) return {};
  return erro_atual();
}

std::error_code descarregar_pasta(const std::filesystem::path& pasta) {
  const int d = repetir_se_interrompida(
      [&] { return ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (d < 0) return erro_atual();
  arquivo aberta(d);
  if (repetir_se_interrompida([&] { return ::fsync(d); }) == 0 || sem_descarga(errno)) return {};
  return erro_atual();
}

std::error_code remover(const std::filesystem::path& caminho) {
  return resultado(repetir_se_interrompida([&] { return ::unlink(caminho.c_str()); }));
}

bool remover_sobra(const std::filesystem::path& caminho) {
  const int d = repetir_se_interrompida(
      [&] { return ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (d < 0) return false;
  struct stat st {};
  // Só um arquivo regular cuja trava ninguém mais segura. Onde o sistema de
  // arquivos recusa travas, nenhuma sobra é removida: sem a trava, o
  // temporário de uma execução viva não se distingue do de uma morta.
  const bool sobra = repetir_se_interrompida([&] { return ::fstat(d, &st); }) == 0 &&
                     S_ISREG(st.st_mode) &&
                     repetir_se_interrompida([d] { return ::flock(d, LOCK_EX | LOCK_NB); }) == 0;
  const bool removida = sobra && !remover(caminho);
  ::close(d);
  return removida;
}

std::error_code criar_pastas(const std::filesystem::path& pasta) {
  // Criar de novo o que já foi criado não muda nada.
  return repetir_se_interrompida([&pasta] {
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    return ec;
  });
}

std::error_code listar(const std::filesystem::path& pasta, std::vector<entrada_pasta>& entradas) {
  DIR* dir = repetir_se_interrompida([&] { return ::opendir(pasta.c_str()); });
  if (dir == nullptr) return erro_atual();
  struct stat st_pasta {};
  if (repetir_se_interrompida([&] { return ::fstat(::dirfd(dir), &st_pasta); }) != 0) {
    const auto ec = erro_atual();
    ::closedir(dir);
    return ec;
  }
  for (;;) {
    // A listagem interrompida segue de onde parou.
    const dirent* e = repetir_se_interrompida([dir] {
      errno = 0;
      return ::readdir(dir);
    });
    if (e == nullptr) break;
    const char* nome = e->d_name;
    if (nome[0] == '.' && (nome[1] == '\0' || (nome[1] == '.' && nome[2] == '\0'))) continue;
    entrada_pasta entrada;
    entrada.nome = nome;
    // Um arquivo regular: o número vem na própria listagem, no dispositivo
    // da pasta. Links e tipos que a listagem não diz pedem um exame.
    if (e->d_type == DT_REG) {
      entrada.regular = true;
      entrada.identidade = {static_cast<std::uint64_t>(st_pasta.st_dev),
                            static_cast<std::uint64_t>(e->d_ino)};
    }
    entradas.push_back(std::move(entrada));
  }
  const int erro = errno;
  ::closedir(dir);
  return erro == 0 ? std::error_code{} : std::error_code{erro, std::generic_category()};
}

bool nao_leva_a_arquivo(const std::error_code& codigo) {
  // Um ciclo de links, ou um link cujo destino nem pode ser um nome, não leva
  // a arquivo algum, como um link sem destino.
  return codigo == std::errc::no_such_file_or_directory ||
         codigo == std::errc::too_many_symbolic_link_levels ||
         codigo == std::errc::filename_too_long || codigo == std::errc::not_a_directory;
}

bool nao_existe(const std::error_code& codigo) {
  return codigo == std::errc::no_such_file_or_directory;
}

std::filesystem::path::string_type caminho_sistema(const std::filesystem::path& caminho) {
  return caminho.native();
}

std::uint64_t numero_do_processo() { return static_cast<std::uint64_t>(::getpid()); }

std::uint64_t ampliar_arquivos_abertos(std::uint64_t desejado) {
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 0;
  const auto infinito = [](rlim_t v) { return v == RLIM_INFINITY; };
  if (!infinito(limite.rlim_cur) && limite.rlim_cur < desejado) {
    rlimit novo = limite;
    novo.rlim_cur = infinito(limite.rlim_max) ? static_cast<rlim_t>(desejado)
                                              : std::min<rlim_t>(limite.rlim_max, desejado);
    if (::setrlimit(RLIMIT_NOFILE, &novo) == 0) limite = novo;
  }
  if (infinito(limite.rlim_cur)) return desejado;
  return static_cast<std::uint64_t>(limite.rlim_cur);
}

bool separa_nomes(std::filesystem::path::value_type c) { return c == '/'; }

}  // namespace sistema
