// As primitivas de arquivos que só o Linux tem: o arquivo ainda sem nome
// (O_TMPFILE), que ganha um nome por linkat (com AT_EMPTY_PATH ou pelo
// /proc/self/fd), o rename que não substitui (renameat2), e o tipo do sistema
// de arquivos (statfs), que diz se a escrita aceita ainda pode falhar no
// fechamento, e o pedido que começa a levar um arquivo ao dispositivo
// (sync_file_range) e o que leva ao dispositivo o sistema de arquivos inteiro
// (syncfs).
#include <fcntl.h>
#include <stdio.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "sistema/arquivos.hpp"
#include "sistema/posix/erro.hpp"
#include "sistema/posix/repeticao.hpp"

namespace sistema {

std::error_code criar_anonimo(const std::filesystem::path& pasta, arquivo& a) {
  const int d = repetir_se_interrompida(
      [&] { return ::open(pasta.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (d >= 0) {
    a = arquivo(d);
    return {};
  }
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) {
    return std::make_error_code(std::errc::not_supported);
  }
  return erro_atual();
}

std::error_code dar_nome(const arquivo& a, const std::filesystem::path& para) {
  const int d = a.handle();
  // Sem o privilégio de AT_EMPTY_PATH, pelo caminho do descritor no /proc;
  // visto uma vez, vale para a execução inteira.
  static bool pelo_proc = false;
  if (!pelo_proc) {
    if (repetir_se_interrompida(
            [&] { return ::linkat(d, "", AT_FDCWD, para.c_str(), AT_EMPTY_PATH); }) == 0) {
      return {};
    }
    if (errno != ENOENT && errno != EPERM) return erro_atual();
  }
  char proprio[32];
  std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", d);
  if (repetir_se_interrompida([&] {
        return ::linkat(AT_FDCWD, proprio, AT_FDCWD, para.c_str(), AT_SYMLINK_FOLLOW);
      }) != 0) {
    return erro_atual();
  }
  pelo_proc = true;
  return {};
}

std::error_code confirmar_escrita(arquivo& a) {
  // Nos sistemas de arquivos locais, uma escrita aceita não falha depois: o
  // fechamento não tem o que mostrar. (Todos os temporários de uma execução
  // estão na mesma pasta: visto uma vez, vale para todos.)
  static const bool local = [&a] {
    struct statfs fs {};
    if (repetir_se_interrompida([&] { return ::fstatfs(a.handle(), &fs); }) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0xEF53:      // ext2, ext3, ext4
      case 0x58465342:  // xfs
      case 0x9123683E:  // btrfs
      case 0x01021994:  // tmpfs
      case 0xF2F52010:  // f2fs
        return true;
      default:
        return false;
    }
  }();
  if (local) return {};
  // Uma cópia do descritor segura a trava (que é da abertura, não do número)
  // enquanto o original é fechado: o fechamento é que mostra os erros
  // adiados (num disco de rede, num sistema de arquivos em espaço de
  // usuário), e o temporário continua travado até depois do rename.
  const int copia =
      repetir_se_interrompida([&] { return ::fcntl(a.handle(), F_DUPFD_CLOEXEC, 3); });
  if (copia < 0) return erro_atual();
  const std::error_code ec = a.fechar();
  a = arquivo(copia);
  return ec;
}

void iniciar_descarga(const arquivo& a) noexcept {
  // Só um pedido: um erro aparece no descarregamento que vem depois.
  [[maybe_unused]] const int r = ::sync_file_range(a.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::error_code descarregar_sistema_de_arquivos(const std::filesystem::path& pasta) {
  const int d = repetir_se_interrompida(
      [&] { return ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (d < 0) return erro_atual();
  const arquivo aberta(d);
  return resultado(repetir_se_interrompida([&] { return ::syncfs(d); }));
}

std::error_code renomear(const arquivo&, const std::filesystem::path& de,
                         const std::filesystem::path& para, bool substituir) {
  if (substituir) {
    return resultado(repetir_se_interrompida([&] { return ::rename(de.c_str(), para.c_str()); }));
  }
  if (repetir_se_interrompida([&] {
        return ::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE);
      }) == 0) {
    return {};
  }
  // Um sistema de arquivos que não conhece RENAME_NOREPLACE: quem chama
  // examina o caminho como se ele existisse.
  if (errno == EINVAL || errno == ENOSYS) return std::make_error_code(std::errc::file_exists);
  return erro_atual();
}

// Os sistemas de arquivos sem caixa do Linux (exFAT, vfat) já dão ao
// arquivo o nome do rename.
std::error_code acertar_caixa(const std::filesystem::path&) { return {}; }

}  // namespace sistema
