// Os arquivos e as pastas no sistema: as primitivas, cada uma uma chamada ao
// sistema com o erro como valor (uma implementação por sistema: o que todo
// POSIX tem em posix/arquivos.cpp, o que só o Linux tem em linux/arquivos.cpp,
// e windows/arquivos.cpp), e o pouco que se escreve uma vez só sobre elas
// (arquivos.cpp): o arquivo aberto que fecha sozinho e a escrita de todos os
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace sistema {

// Um arquivo aberto, dono do que o sistema deu na abertura (um descritor no
// POSIX, um HANDLE no Windows): só se move, e fecha ao ser destruído. Quem
// precisa do erro do fechamento (os erros de escrita que o sistema adia) o
// pede a fechar().
class arquivo {
 public:
#ifdef _WIN32
  using nativo = void*;
  static constexpr nativo nenhum = nullptr;
#else
  using nativo = int;
  static constexpr nativo nenhum = -1;
#endif

  arquivo() noexcept = default;
  explicit arquivo(nativo h) noexcept : h_(h) {}
  arquivo(arquivo&& outro) noexcept : h_(std::exchange(outro.h_, nenhum)) {}
  arquivo& operator=(arquivo&& outro) noexcept {
    if (this != &outro) {
      [[maybe_unused]] const auto ec = fechar();
      h_ = std::exchange(outro.h_, nenhum);
    }
    return *this;
  }
  ~arquivo() { [[maybe_unused]] const auto ec = fechar(); }

  bool aberto() const noexcept { return h_ != nenhum; }
  nativo handle() const noexcept { return h_; }

  // Fecha agora (se aberto) e diz o que o sistema respondeu.
  [[nodiscard]] std::error_code fechar() noexcept;

 private:
  nativo h_ = nenhum;
};

// O que distingue um arquivo de todos os outros, mesmo quando dois caminhos
// (links simbólicos ou físicos) levam a ele.
struct identidade_arquivo {
  std::uint64_t dispositivo = 0;
  std::uint64_t numero = 0;
  friend bool operator==(const identidade_arquivo&, const identidade_arquivo&) = default;
};

struct hash_identidade {
  std::size_t operator()(const identidade_arquivo& i) const {
    return std::hash<std::uint64_t>{}(i.numero * 0x9E3779B97F4A7C15u ^ i.dispositivo);
  }
};

enum class tipo_arquivo { regular, pasta, link, outro };

struct estado_arquivo {
  tipo_arquivo tipo = tipo_arquivo::outro;
  std::uint64_t tamanho = 0;
  identidade_arquivo identidade;
  // Só com seguir_links = false: o arquivo regular não pode ser gravado por
  // quem roda o programa (um arquivo somente leitura).
  bool somente_leitura = false;
  // No POSIX, os bits de permissão, o dono e o grupo; no Windows, nada (os
  // atributos e o descritor de segurança são pedidos ao sistema quando
  // preciso).
  std::uint32_t permissoes = 0;
  std::uint32_t dono = 0;
  std::uint32_t grupo = 0;
  // As datas de modificação (do conteúdo) e de mudança (do conteúdo ou dos
  // atributos), na unidade de cada sistema, só para comparar dois exames do
  // mesmo arquivo. No POSIX, st_mtim e st_ctim em nanossegundos, em todo
  // exame; no Windows, LastWriteTime e ChangeTime em unidades de 100 ns, só
  // no exame de um arquivo aberto.
  std::int64_t modificado = 0;
  std::int64_t mudado = 0;
};

// Uma entrada da listagem de uma pasta. `regular`: a própria listagem diz
// que é um arquivo regular (não um link) e traz a sua identidade.
struct entrada_pasta {
  std::filesystem::path nome;
  bool regular = false;
  identidade_arquivo identidade;
};

// --- Primitivas: uma chamada ao sistema cada ---

// As que abrem dão o arquivo em `a` só quando a abertura dá certo.
[[nodiscard]] std::error_code abrir_leitura(const std::filesystem::path& caminho, arquivo& a);
[[nodiscard]] std::error_code examinar(const arquivo& a, estado_arquivo& e);
[[nodiscard]] std::error_code examinar(const std::filesystem::path& caminho, bool seguir_links,
                                       estado_arquivo& e);
// Lê até n bytes; `lidos` é 0 no fim do arquivo.
[[nodiscard]] std::error_code ler(const arquivo& a, char* dados, std::size_t n, std::size_t& lidos);
// Lê até n bytes a partir do byte `deslocamento` do arquivo; `lidos` é 0 no
// fim.
[[nodiscard]] std::error_code ler_em(const arquivo& a, std::uint64_t deslocamento, char* dados,
                                     std::size_t n, std::size_t& lidos);
// Pelo handle do sistema: também a saída padrão e a de erro, que não são do
// programa e nunca se fecham.
[[nodiscard]] std::error_code escrever(arquivo::nativo h, const char* dados, std::size_t n,
                                       std::size_t& escritos);
// O que arquivo::fechar pede ao sistema.
[[nodiscard]] std::error_code fechar(arquivo::nativo h) noexcept;
// Cria um arquivo novo, nunca seguindo um link nem abrindo o que já existe,
// travado desde a criação (no Windows, aberto sem compartilhar a remoção):
// enquanto este processo o tiver aberto, nenhuma outra execução o toma por
// sobra. errc::file_exists se o nome já existe, ou se outra execução o tomou
// no instante entre a criação e a trava (e então o nome é dela: outro nome).
// Onde o sistema de arquivos recusa travas, o arquivo é criado sem ela. Um
// outro erro depois da criação vem com o arquivo em `a`: criado, é de quem
// chamou, que o remove.
[[nodiscard]] std::error_code criar_exclusivo(const std::filesystem::path& caminho, arquivo& a);
// Cria na pasta um arquivo ainda sem nome, que some sozinho se o processo
// morre antes de lhe dar um; errc::not_supported onde o sistema não tem isso.
[[nodiscard]] std::error_code criar_anonimo(const std::filesystem::path& pasta, arquivo& a);
// Trava o arquivo anônimo antes de ele ganhar um nome de temporário. Onde o
// sistema de arquivos recusa travas (no POSIX, ENOLCK, EOPNOTSUPP, EINVAL),
// o arquivo segue sem ela, e dá certo.
[[nodiscard]] std::error_code travar(const arquivo& a);
// Dá ao arquivo anônimo o nome `para`; errc::file_exists se já há algo lá.
[[nodiscard]] std::error_code dar_nome(const arquivo& a, const std::filesystem::path& para);
// O fim da escrita: os erros que o sistema adia (num disco de rede, num
// sistema de arquivos em espaço de usuário) aparecem aqui. O arquivo continua
// aberto e travado, em `a`, até ser renomeado e fechado.
[[nodiscard]] std::error_code confirmar_escrita(arquivo& a);
// Começa a levar ao dispositivo o que foi escrito no arquivo, sem esperar
// (no Linux, sync_file_range; noutros sistemas, nada): o descarregamento que
// vem depois encontra a escrita já feita.
void iniciar_descarga(const arquivo& a) noexcept;
// Espera que o conteúdo do arquivo esteja no dispositivo (fdatasync;
// FlushFileBuffers no Windows): uma queda de energia depois disso não o
// perde. Um sistema de arquivos que não sabe descarregar dá certo.
[[nodiscard]] std::error_code descarregar(const arquivo& a);
// Espera que tudo o que foi escrito no sistema de arquivos da pasta (dados e
// nomes) esteja no dispositivo, de uma vez (no Linux, syncfs: um só registro
// no diário para muitos arquivos). errc::not_supported onde o sistema não
// tem isso; um erro não diz de que arquivo é.
[[nodiscard]] std::error_code descarregar_sistema_de_arquivos(const std::filesystem::path& pasta);
// Espera que os nomes da pasta estejam no dispositivo (fsync da pasta; no
// Windows, nada: o NTFS registra os nomes no seu diário).
[[nodiscard]] std::error_code descarregar_pasta(const std::filesystem::path& pasta);
// Dá ao arquivo aberto em `a`, hoje chamado `de`, o nome `para`. Com
// `substituir`, por cima do que houver lá (só o nome: o arquivo a que um link
// levava fica como estava); sem, errc::file_exists se algo tem esse nome.
[[nodiscard]] std::error_code renomear(const arquivo& a, const std::filesystem::path& de,
                                       const std::filesystem::path& para, bool substituir);
// O arquivo novo aberto em `a`, que vai substituir o arquivo regular
// `antigo` (examinado sem seguir links em `e`), recebe o que o antigo tinha
// de acesso: no POSIX, os bits de permissão e, onde o processo pode, o dono e
// o grupo; no Windows, o descritor de segurança e os atributos.
[[nodiscard]] std::error_code herdar_atributos(const arquivo& a,
                                               const std::filesystem::path& antigo,
                                               const estado_arquivo& e);
[[nodiscard]] std::error_code remover(const std::filesystem::path& caminho);
// Remove um temporário deixado por uma execução que não terminou: só se a
// trava dele pode ser tomada agora (no Windows, se ninguém o tem aberto). O
// número de processo no nome não conta: outra execução pode estar noutro
// espaço de processos (um contêiner), onde esse número não diz nada. Diz se
// removeu.
bool remover_sobra(const std::filesystem::path& caminho);
// Cria a pasta e as que faltam acima dela.
[[nodiscard]] std::error_code criar_pastas(const std::filesystem::path& pasta);
[[nodiscard]] std::error_code listar(const std::filesystem::path& pasta,
                                     std::vector<entrada_pasta>& entradas);
// Se o erro de um exame diz só que o caminho não leva a arquivo algum: não
// existe, um link sem destino, um ciclo de links.
bool nao_leva_a_arquivo(const std::error_code& codigo);
// Se a recusa diz que nada existe no caminho. (No Windows, a comparação com
// errc::no_such_file_or_directory também aceitaria "nome inválido".)
bool nao_existe(const std::error_code& codigo);
// Depois de um rename por cima numa pasta que não distingue maiúsculas: se o
// nome guardado ficou com a caixa do arquivo antigo (NOTA.TXT no lugar de
// nota.txt), dá ao arquivo exatamente o nome pedido.
[[nodiscard]] std::error_code acertar_caixa(const std::filesystem::path& caminho);
// Se o caractere separa partes de um caminho neste sistema: um nome listado
// que o tenha não é um nome simples (no Windows, \ / e :, que um nome vindo
// de uma pasta do Linux ou de um compartilhamento de rede pode ter; no
// POSIX, só /).
bool separa_nomes(std::filesystem::path::value_type c);
// O caminho na forma que as chamadas ao sistema recebem (no Windows, a forma
// absoluta estendida, \\?\, em que con.txt é um arquivo como outro).
std::filesystem::path::string_type caminho_sistema(const std::filesystem::path& caminho);
// O número deste processo, que o nome do temporário mostra (só informa: a
// trava é que diz se o temporário tem dono).
std::uint64_t numero_do_processo();
// Quantos arquivos o processo pode ter abertos ao mesmo tempo, depois de
// pedir ao sistema que o limite chegue a `desejado`, onde o limite máximo
// deixa (no POSIX, RLIMIT_NOFILE: o limite comum sobe até o máximo; no
// Windows, sem limite que importe, `desejado`).
std::uint64_t ampliar_arquivos_abertos(std::uint64_t desejado);

// --- Sobre as primitivas, comum aos dois sistemas ---

// Escreve todos os bytes em `h` (um arquivo, a saída padrão, a de erro),
// parte a parte, até o fim ou o primeiro erro.
[[nodiscard]] std::error_code escrever_tudo(arquivo::nativo h, std::string_view bytes) noexcept;
[[nodiscard]] inline std::error_code escrever_tudo(const arquivo& a,
                                                   std::string_view bytes) noexcept {
  return escrever_tudo(a.handle(), bytes);
}

}  // namespace sistema
