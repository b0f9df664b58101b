// O piso da medição: a parte de entrada e saída do conversor e nada mais.
// Lista "entrada" uma vez e, para cada arquivo regular *.txt, copia-o para
// "saida" em pedaços, por uma só área de 256 KiB reaproveitada de arquivo em
// arquivo (read() e write() do sistema, sem decodificar nem codificar coisa
// alguma), com uma linha de progresso por arquivo. Como no conversor, as
// linhas saem na hora num terminal e, redirecionadas, em blocos de 16 KiB. O
// que o conversor gasta acima disto é o preço da conversão.
//
// Com --temporario, cada cópia vai primeiro para um arquivo sem nome na pasta
// de saída e só recebe o nome depois de escrita inteira (um link para um
// nome que não existe; sobre uma saída que já existe, um nome temporário e
// um rename por cima dela): a menor entrada e saída que nunca deixa um
// arquivo pela metade com o nome da saída, a garantia que o conversor dá. A
// diferença entre os dois pisos é o preço dessa garantia, não o da conversão.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t tamanho_area = 256 * 1024;
constexpr std::size_t tamanho_bloco_linhas = 16 * 1024;

bool termina_em_txt(std::string_view nome) {
  constexpr std::string_view extensao = ".txt";
  if (nome.size() < extensao.size()) return false;
  const std::string_view fim = nome.substr(nome.size() - extensao.size());
  for (std::size_t i = 0; i < extensao.size(); ++i) {
    const char c =
        fim[i] >= 'A' && fim[i] <= 'Z' ? static_cast<char>(fim[i] + ('a' - 'A')) : fim[i];
    if (c != extensao[i]) return false;
  }
  return true;
}

bool gravar_tudo(int descritor, const char* dados, std::size_t tamanho) {
  while (tamanho > 0) {
    const ssize_t n = ::write(descritor, dados, tamanho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    dados += n;
    tamanho -= static_cast<std::size_t>(n);
  }
  return true;
}

// As linhas de progresso: num terminal, cada uma na hora; senão, juntas em
// blocos, como o conversor faz.
class linhas_progresso {
 public:
  linhas_progresso() : no_terminal_(::isatty(STDOUT_FILENO) == 1) {}
  ~linhas_progresso() { descarregar(); }
  linhas_progresso(const linhas_progresso&) = delete;
  linhas_progresso& operator=(const linhas_progresso&) = delete;

  void escrever(std::string_view linha) {
    if (bloco_.size() + linha.size() + 1 > tamanho_bloco_linhas) descarregar();
    bloco_.append(linha);
    bloco_.push_back('\n');
    if (no_terminal_) descarregar();
  }

  void descarregar() {
    if (!bloco_.empty()) gravar_tudo(STDOUT_FILENO, bloco_.data(), bloco_.size());
    bloco_.clear();
  }

 private:
  bool no_terminal_;
  std::string bloco_;
};

// Dá ao arquivo sem nome `descritor` o nome `nome` na pasta: um link, se o
// nome está livre; senão, um link com um nome temporário e um rename por
// cima do que já existe.
bool nomear(int descritor, int pasta, const char* nome) {
  // Com AT_EMPTY_PATH o link pede um privilégio; pelo /proc, não.
  const std::string proprio = "/proc/self/fd/" + std::to_string(descritor);
  const auto ligar = [&](const char* destino) {
    return ::linkat(descritor, "", pasta, destino, AT_EMPTY_PATH) == 0 ||
           (errno == ENOENT &&
            ::linkat(AT_FDCWD, proprio.c_str(), pasta, destino, AT_SYMLINK_FOLLOW) == 0);
  };
  if (ligar(nome)) return true;
  if (errno != EEXIST) return false;
  static std::uint64_t contador = 0;
  const std::string temporario =
      ".piso-" + std::to_string(::getpid()) + "-" + std::to_string(++contador) + ".tmp";
  return ligar(temporario.c_str()) && ::renameat(pasta, temporario.c_str(), pasta, nome) == 0;
}

bool copiar(int pasta_entrada, int pasta_saida, const char* nome, char* area, bool temporario) {
  const int de = ::openat(pasta_entrada, nome, O_RDONLY | O_CLOEXEC);
  if (de < 0) return false;
  const int para =
      temporario ? ::openat(pasta_saida, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666)
                 : ::openat(pasta_saida, nome, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (para < 0) {
    ::close(de);
    return false;
  }
  bool certo = true;
  for (;;) {
    const ssize_t lidos = ::read(de, area, tamanho_area);
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos <= 0) {
      certo = lidos == 0;
      break;
    }
    if (!gravar_tudo(para, area, static_cast<std::size_t>(lidos))) {
      certo = false;
      break;
    }
  }
  ::close(de);
  if (certo && temporario) certo = nomear(para, pasta_saida, nome);
  return ::close(para) == 0 && certo;
}

}  // namespace

int main(int argc, char** argv) {
  const bool temporario = argc > 1 && std::string_view(argv[1]) == "--temporario";
  ::mkdir("saida", 0777);
  const int pasta_saida = ::open("saida", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listagem = ::opendir("entrada");
  if (pasta_saida < 0 || listagem == nullptr) {
    std::fprintf(stderr, "não foi possível abrir as pastas: %s\n", std::strerror(errno));
    return 1;
  }
  const int pasta_entrada = ::dirfd(listagem);
  const std::unique_ptr<char[]> area = std::make_unique_for_overwrite<char[]>(tamanho_area);
  linhas_progresso linhas;
  int falhas = 0;
  std::string linha;
  while (const dirent* item = ::readdir(listagem)) {
    if (!termina_em_txt(item->d_name)) continue;
    bool regular = item->d_type == DT_REG;
    if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      struct stat estado;
      regular = ::fstatat(pasta_entrada, item->d_name, &estado, 0) == 0 && S_ISREG(estado.st_mode);
    }
    if (!regular) continue;
    if (!copiar(pasta_entrada, pasta_saida, item->d_name, area.get(), temporario)) {
      linhas.descarregar();
      std::fprintf(stderr, "não foi possível copiar %s: %s\n", item->d_name, std::strerror(errno));
      ++falhas;
      continue;
    }
    linha.assign("Copiado: ").append(item->d_name).append(" → saida/").append(item->d_name);
    linhas.escrever(linha);
  }
  linhas.escrever("Cópia concluída.");
  linhas.descarregar();
  ::closedir(listagem);
  ::close(pasta_saida);
  return falhas == 0 ? 0 : 1;
}
