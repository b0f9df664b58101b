#include "entradas/pastas.hpp"

#include "mensagens/recusa.hpp"
#include "texto/dobra_caixa.hpp"

namespace fs = std::filesystem;

namespace pastas {

namespace {

// Se o caminho leva, agora, a um arquivo regular, seguindo links simbólicos.
// Uma entrada que sumiu ou um link sem destino não levam.
bool e_arquivo_regular(const fs::path& caminho) {
  sistema::estado_arquivo e;
  const std::error_code ec = sistema::examinar(caminho, true, e);
  if (!ec) return e.tipo == sistema::tipo_arquivo::regular;
  if (sistema::nao_leva_a_arquivo(ec)) {
    // Só um link pode não levar a arquivo algum (sem destino, um ciclo, um
    // destino que nem é um nome possível), ou uma entrada que sumiu antes da
    // sua vez. Uma entrada que a listagem deu e que o sistema não examina
    // pelo nome (no Windows, um nome com ? ou * criado por outro sistema) é
    // uma falha, não uma entrada pulada.
    sistema::estado_arquivo propria;
    const std::error_code sem_seguir = sistema::examinar(caminho, false, propria);
    if (sistema::nao_existe(sem_seguir)) return false;
    if (!sem_seguir && propria.tipo == sistema::tipo_arquivo::link) return false;
  }
  // Qualquer outra recusa (sem permissão para examinar, por exemplo) não é
  // "não é um arquivo": pular calado daria por convertido o que não foi.
  recusar(caminho, operacao::examinar_entrada, ec);
}

}  // namespace

// Nenhum caractere além de 'T' e 'X' tem 't' ou 'x' por minúscula, e nenhum
// tem '.', e a única minúscula de mais de um caractere (a de U+0130) não
// termina em nenhum deles: comparar os quatro últimos bytes sem distinguir
// maiúsculas ASCII é exatamente a comparação do nome inteiro em minúsculas
// Unicode.
bool candidata(const fs::path& nome) {
  const auto& s = nome.native();
  if (s.size() < 4) return false;
  const auto fim = s.size() - 4;
  return s[fim] == '.' && nomes::minuscula_ascii(s[fim + 1]) == 't' &&
         nomes::minuscula_ascii(s[fim + 2]) == 'x' && nomes::minuscula_ascii(s[fim + 3]) == 't';
}

bool nome_simples(const fs::path& nome) {
  const auto& s = nome.native();
  if (s.empty() || (s.size() == 1 && s[0] == '.') ||
      (s.size() == 2 && s[0] == '.' && s[1] == '.')) {
    return false;
  }
  for (const auto c : s) {
    if (sistema::separa_nomes(c)) return false;
  }
  return true;
}

void preparar_pasta(const fs::path& pasta) {
  sistema::estado_arquivo e;
  const std::error_code ec = sistema::examinar(pasta, true, e);
  if (!ec && e.tipo == sistema::tipo_arquivo::pasta) return;
  if (!ec) recusar(pasta, operacao::preparar_pasta, std::errc::not_a_directory);
  if (ec != std::errc::no_such_file_or_directory) recusar(pasta, operacao::preparar_pasta, ec);
  if (const auto criar = sistema::criar_pastas(pasta)) {
    recusar(pasta, operacao::preparar_pasta, criar);
  }
}

std::vector<sistema::entrada_pasta> listar_pasta(const fs::path& pasta) {
  std::vector<sistema::entrada_pasta> entradas;
  if (const auto ec = sistema::listar(pasta, entradas)) {
    recusar(pasta, operacao::listar_pasta, ec);
  }
  return entradas;
}

std::optional<entrada_aberta> abrir_entrada(const fs::path& caminho, bool listada_regular) {
  if (!listada_regular && !e_arquivo_regular(caminho)) return std::nullopt;
  sistema::arquivo a;
  if (const std::error_code ec = sistema::abrir_leitura(caminho, a)) {
    // Entre a listagem e a sua vez, o arquivo pode ter sumido ou dado lugar
    // a um link sem destino: pulado, como se a listagem já o mostrasse assim.
    if (listada_regular && !e_arquivo_regular(caminho)) return std::nullopt;
    recusar(caminho, operacao::ler_arquivo, ec);
  }
  sistema::estado_arquivo e;
  const std::error_code ec = sistema::examinar(a, e);
  if (ec || e.tipo != sistema::tipo_arquivo::regular) {
    if (ec) recusar(caminho, operacao::ler_arquivo, ec);
    // Uma pasta ou um FIFO que tomou o lugar do arquivo: também pulado.
    return std::nullopt;
  }
  return entrada_aberta{std::move(a), e};
}

}  // namespace pastas
