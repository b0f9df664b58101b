#include "pastas.hpp"

#include "falha.hpp"
#include "sistema_arquivos.hpp"

namespace fs = std::filesystem;

namespace pastas {

namespace {

[[noreturn]] void recusar(const fs::path& caminho, operacao passo, std::error_code codigo) {
  throw falha(caminho, erro_sistema{passo, codigo});
}

}  // namespace

void preparar_pasta(const fs::path& pasta) {
  std::error_code ec;
  const fs::file_status estado = fs::status(pasta, ec);
  if (fs::is_directory(estado)) return;
  if (estado.type() != fs::file_type::not_found) {
    recusar(pasta, operacao::preparar_pasta,
            ec ? ec : std::make_error_code(std::errc::not_a_directory));
  }
  ec.clear();
  fs::create_directories(pasta, ec);
  if (ec) recusar(pasta, operacao::preparar_pasta, ec);
}

std::vector<fs::path> listar_pasta(const fs::path& pasta) {
  std::vector<fs::path> nomes;
  std::error_code ec;
  fs::directory_iterator it(pasta, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    nomes.push_back(it->path().filename());
  }
  if (ec) recusar(pasta, operacao::listar_pasta, ec);
  return nomes;
}

bool e_arquivo_regular(const fs::path& caminho) {
  std::error_code ec;
  const fs::file_status estado = fs::status(caminho, ec);
  if (estado.type() == fs::file_type::not_found) return false;
  // Um ciclo de links, ou um link cujo destino nem pode ser um nome, não leva
  // a arquivo algum, como um link sem destino.
  if (ec == std::errc::too_many_symbolic_link_levels || ec == std::errc::filename_too_long ||
      ec == std::errc::not_a_directory) {
    return false;
  }
  // Qualquer outra recusa (sem permissão para examinar, por exemplo) não é
  // "não é um arquivo": pular calado daria por convertido o que não foi.
  if (ec) recusar(caminho, operacao::examinar_entrada, ec);
  return fs::is_regular_file(estado);
}

void recusar_se_leva_a_entrada(const fs::path& caminho_saida, const fs::path& pasta_entrada,
                               const std::vector<fs::path>& nomes) {
  // Sem link algum no caminho, a saída só pode ser a entrada de mesmo nome
  // (quando a própria pasta de saída leva à de entrada), e a gravação já
  // recusa essa. Só um link simbólico ou um arquivo de mais de um nome pede
  // a comparação com cada entrada.
  if (!sistema::tem_outro_nome(caminho_saida)) return;
  std::error_code ec;
  for (const fs::path& nome : nomes) {
    const fs::path caminho_entrada = pasta_entrada / nome;
    if (fs::equivalent(caminho_entrada, caminho_saida, ec) && !ec) {
      throw falha(caminho_saida, erro_mesmo_arquivo{caminho_entrada});
    }
  }
}

}  // namespace pastas
