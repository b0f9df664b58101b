#include "saidas.hpp"

#include <cstdio>
#include <random>
#include <string>

#include "falha.hpp"
#include "interrupcao.hpp"
#include "recusa.hpp"

namespace fs = std::filesystem;

namespace saidas {

namespace {

// O nome do temporário: reconhecível como deste programa e desta execução
// (o número do processo e um número ao acaso), o mesmo para todas as
// gravações da execução.
constexpr std::string_view prefixo = ".utf8_para_ansi-";
constexpr std::string_view sufixo = ".tmp";

fs::path nome_temporario() {
  std::random_device acaso;
  const std::uint64_t aleatorio = (std::uint64_t{acaso()} << 32) ^ acaso();
  char meio[48];
  std::snprintf(meio, sizeof meio, "%llu-%016llx",
                static_cast<unsigned long long>(sistema::numero_do_processo()),
                static_cast<unsigned long long>(aleatorio));
  return std::string(prefixo) + meio + std::string(sufixo);
}

// O processo dono de um nome de temporário deste programa; nada se o nome
// não tem exatamente essa forma.
std::optional<std::uint64_t> dono(const fs::path& nome) {
  const std::string s = nome.string();
  if (s.size() <= prefixo.size() + 18 + sufixo.size() || !s.starts_with(prefixo) ||
      !s.ends_with(sufixo)) {
    return std::nullopt;
  }
  const std::string meio = s.substr(prefixo.size(), s.size() - prefixo.size() - sufixo.size());
  const auto traco = meio.find('-');
  if (traco == std::string::npos || traco == 0 || traco > 20 || meio.size() - traco - 1 != 16) {
    return std::nullopt;
  }
  std::uint64_t processo = 0;
  for (std::size_t i = 0; i < meio.size(); ++i) {
    const char c = meio[i];
    if (i < traco) {
      if (c < '0' || c > '9') return std::nullopt;
      processo = processo * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (i > traco && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  return processo;
}

// O nome sem caixa: letras ASCII e do Latin-1 em minúsculas. (Os nomes
// que o programa grava vêm em UTF-8 no POSIX e em UTF-16 no Windows; a forma
// genérica em UTF-8 serve aos dois.)
std::string sem_caixa(const fs::path& nome) {
  const auto u8 = nome.filename().u8string();
  std::string s(u8.begin(), u8.end());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      // U+00C0..U+00DE, menos U+00D7 (×): a minúscula é 0x20 adiante.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return s;
}

}  // namespace

pasta::pasta(fs::path caminho, const fs::path& pasta_entrada,
             const std::vector<sistema::entrada_pasta>& entradas)
    : caminho_(std::move(caminho)), entradas_(entradas), pasta_entrada_(pasta_entrada) {
  temporario_ = caminho_ / nome_temporario();
  if (!interrupcao::guardar_caminho(temporario_)) {
    recusar(temporario_, operacao::gravar_arquivo, std::errc::filename_too_long);
  }
  conhecer_existentes();
  conhecer_entradas(pasta_entrada);
}

void pasta::conhecer_existentes() {
  std::vector<sistema::entrada_pasta> existentes;
  if (const auto ec = sistema::listar(caminho_, existentes)) {
    recusar(caminho_, operacao::listar_pasta, ec);
  }
  existentes_.reserve(existentes.size());
  for (auto& e : existentes) {
    const auto processo = dono(e.nome);
    if (processo && !sistema::processo_vivo(*processo) &&
        sistema::remover_sobra(caminho_ / e.nome)) {
      continue;
    }
    existentes_.insert(std::move(e.nome).native());
  }
}

bool pasta::existia(const fs::path& caminho) const {
  return !existentes_.empty() && existentes_.contains(caminho.filename().native());
}

void pasta::conhecer_entradas(const fs::path& pasta_entrada) {
  lidas_.reserve(entradas_.size());
  pendentes_.reserve(entradas_.size());
  // A identidade que a listagem dá vale se é a mesma que o exame do arquivo
  // daria (num sistema de camadas, por exemplo, pode não ser): conferida uma
  // vez, na primeira entrada que a tem.
  bool listagem_confiavel = true;
  bool conferida = false;
  for (std::size_t i = 0; i < entradas_.size(); ++i) {
    const auto& e = entradas_[i];
    if (!e.regular || !conferida) {
      sistema::estado_arquivo estado;
      if (sistema::examinar(pasta_entrada / e.nome, true, estado)) continue;
      if (e.regular) {
        conferida = true;
        listagem_confiavel = estado.identidade == e.identidade;
      }
      if (estado.tipo == sistema::tipo_arquivo::regular) lidas_.emplace(estado.identidade, i);
    } else if (listagem_confiavel) {
      lidas_.emplace(e.identidade, i);
    } else {
      sistema::estado_arquivo estado;
      if (!sistema::examinar(pasta_entrada / e.nome, true, estado) &&
          estado.tipo == sistema::tipo_arquivo::regular) {
        lidas_.emplace(estado.identidade, i);
      }
    }
  }
}

void pasta::conferir_existente(const fs::path& caminho) {
  conhecer_pendentes();
  sistema::estado_arquivo e;
  if (const auto ec = sistema::examinar(caminho, false, e)) {
    if (ec == std::errc::no_such_file_or_directory) return;
    recusar(caminho, operacao::gravar_arquivo, ec);
  }
  if (e.tipo == sistema::tipo_arquivo::pasta) {
    recusar(caminho, operacao::gravar_arquivo, std::errc::is_a_directory);
  }
  // Um número de arquivo visto antes pode ter sido reaproveitado pelo
  // sistema para outro arquivo (outro programa substituiu ou apagou o antigo
  // nesse meio tempo): só vale o encontro que o sistema ainda confirma.
  if (const auto g = gravadas_.find(e.identidade); g != gravadas_.end()) {
    sistema::estado_arquivo agora;
    if (!sistema::examinar(caminho_ / g->second, false, agora) &&
        agora.identidade == e.identidade) {
      throw falha(caminho, erro_saidas_iguais{pasta_entrada_ / g->second});
    }
  }
  if (sem_caixa_) {
    if (const auto g = gravadas_sem_caixa_.find(sem_caixa(caminho));
        g != gravadas_sem_caixa_.end()) {
      throw falha(caminho, erro_saidas_iguais{pasta_entrada_ / g->second});
    }
  }
  // O arquivo no caminho (um link físico de uma entrada, a própria entrada
  // quando a pasta de saída leva à de entrada) e, por um link simbólico, o
  // arquivo a que ele leva (uma entrada que é um link para esta saída).
  auto lida = lidas_.find(e.identidade);
  sistema::identidade_arquivo atingida = e.identidade;
  if (lida == lidas_.end() && e.tipo == sistema::tipo_arquivo::link) {
    sistema::estado_arquivo destino;
    if (!sistema::examinar(caminho, true, destino)) {
      lida = lidas_.find(destino.identidade);
      atingida = destino.identidade;
    }
  }
  // Do mesmo modo, a entrada ainda precisa ler esse arquivo.
  if (lida != lidas_.end()) {
    const fs::path entrada = pasta_entrada_ / entradas_[lida->second].nome;
    sistema::estado_arquivo agora;
    if (!sistema::examinar(entrada, true, agora) && agora.identidade == atingida) {
      throw falha(caminho, erro_mesmo_arquivo{entrada});
    }
  }
  if (e.somente_leitura) recusar(caminho, operacao::gravar_arquivo, std::errc::permission_denied);
}

void pasta::conhecer_caixa() {
  caixa_conhecida_ = true;
  auto nome = temporario_.filename().native();
  for (auto& c : nome) {
    if (c >= 'a' && c <= 'z') c = static_cast<decltype(c + 0)>(c - 32);
  }
  // O nome em maiúsculas, que ninguém mais tem (a parte ao acaso), só
  // existe se leva ao temporário que acabou de ser criado.
  sistema::estado_arquivo maiusculo;
  sem_caixa_ = !sistema::examinar(caminho_ / nome, false, maiusculo);
  if (!sem_caixa_) return;
  // As saídas gravadas antes de a caixa ser conhecida também contam.
  for (const auto& [identidade, nome] : gravadas_) lembrar_sem_caixa(nome);
  for (const auto& nome : pendentes_) lembrar_sem_caixa(nome);
}

void pasta::lembrar_sem_caixa(const fs::path& nome) {
  gravadas_sem_caixa_.emplace(sem_caixa(nome), nome);
}

void pasta::registrar(const fs::path& caminho,
                      const std::optional<sistema::identidade_arquivo>& i) {
  fs::path nome = caminho.filename();
  if (sem_caixa_) lembrar_sem_caixa(nome);
  if (i) {
    gravadas_.insert_or_assign(*i, std::move(nome));
  } else {
    pendentes_.push_back(std::move(nome));
  }
}

void pasta::conhecer_pendentes() {
  // O que está agora no caminho de cada uma: é o que a conferência de um
  // encontro examina de novo, de qualquer modo.
  for (auto& nome : pendentes_) {
    sistema::estado_arquivo e;
    if (!sistema::examinar(caminho_ / nome, false, e)) {
      gravadas_.insert_or_assign(e.identidade, std::move(nome));
    }
  }
  pendentes_.clear();
}

gravacao::gravacao(pasta& destino, const fs::path& caminho) : destino_(destino), caminho_(caminho) {
  // Onde o sistema dá, o texto vai para um arquivo ainda sem nome: se o
  // processo morre no meio, não sobra nada. Senão, para o temporário.
  std::error_code ec = sistema::criar_anonimo(destino_.caminho_, descritor_);
  anonimo_ = !ec;
  if (ec == std::errc::not_supported) {
    interrupcao::vigiar(descritor_);
    ec = sistema::criar_exclusivo(destino_.temporario_, descritor_);
    // Um temporário com o nome desta execução só pode ser sobra dela mesma.
    if (ec == std::errc::file_exists && !sistema::remover(destino_.temporario_)) {
      ec = sistema::criar_exclusivo(destino_.temporario_, descritor_);
    }
    if (ec) interrupcao::esquecer();
    existe_ = !ec;
  }
  if (ec) recusar(caminho_, operacao::gravar_arquivo, ec);
  aberto_ = true;
  if (existe_) {
    interrupcao::vigiar(descritor_);
    conhecer_identidade();
    if (!destino_.caixa_conhecida_) destino_.conhecer_caixa();
  }
}

void gravacao::conhecer_identidade() {
  sistema::estado_arquivo e;
  if (const auto erro = sistema::examinar(descritor_, e)) {
    [[maybe_unused]] const bool removido = descartar();
    recusar(caminho_, operacao::gravar_arquivo, erro);
  }
  identidade_ = e.identidade;
}

gravacao::~gravacao() {
  if (aberto_ || existe_) [[maybe_unused]]
    const bool removido = descartar();
}

bool gravacao::descartar() {
  if (aberto_) {
    aberto_ = false;
    [[maybe_unused]] const auto ec = sistema::fechar(descritor_);
    interrupcao::fechado();
  }
  if (!existe_) return true;
  existe_ = false;
  const std::error_code ec = sistema::remover(destino_.temporario_);
  interrupcao::esquecer();
  return !ec || ec == std::errc::no_such_file_or_directory;
}

void gravacao::escrever(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t escritos = 0;
    if (const auto ec = sistema::escrever(descritor_, bytes.data(), bytes.size(), escritos)) {
      const bool removido = descartar();
      throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, ec, true, removido});
    }
    bytes.remove_prefix(escritos);
  }
}

void gravacao::concluir() {
  const fs::path& temporario = destino_.temporario_;
  std::error_code ec;
  if (anonimo_) {
    // O caso comum, a primeira conversão: nada no caminho, e o arquivo
    // completo recebe o nome de uma vez.
    ec = destino_.existia(caminho_) ? std::make_error_code(std::errc::file_exists)
                                    : sistema::dar_nome(descritor_, caminho_);
    if (!ec) {
      aberto_ = false;
      if (const auto fechamento = sistema::fechar(descritor_)) {
        const bool removido = !sistema::remover(caminho_);
        throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, fechamento, true, removido});
      }
      destino_.registrar(caminho_, identidade_);
      return;
    }
    if (ec != std::errc::file_exists) {
      [[maybe_unused]] const bool removido = descartar();
      recusar(caminho_, operacao::gravar_arquivo, ec);
    }
    // Já há algo no caminho: o arquivo ganha o nome do temporário e segue
    // pelo rename por cima.
    conhecer_identidade();
    interrupcao::vigiar(descritor_);
    ec = sistema::dar_nome(descritor_, temporario);
    if (ec == std::errc::file_exists && !sistema::remover(temporario)) {
      ec = sistema::dar_nome(descritor_, temporario);
    }
    if (ec) {
      interrupcao::esquecer();
      [[maybe_unused]] const bool removido = descartar();
      recusar(caminho_, operacao::gravar_arquivo, ec);
    }
    existe_ = true;
    if (!destino_.caixa_conhecida_) destino_.conhecer_caixa();
  }
  aberto_ = false;
  const std::error_code fechamento = sistema::fechar(descritor_);
  interrupcao::fechado();
  if (fechamento) {
    const bool removido = descartar();
    throw falha(caminho_, erro_sistema{operacao::gravar_arquivo, fechamento, true, removido});
  }
  // Sem arquivo anônimo, o caso comum é o rename que não substitui nada.
  ec = anonimo_ ? std::make_error_code(std::errc::file_exists)
                : interrupcao::concluir(sistema::renomear_sem_substituir, temporario, caminho_);
  if (ec == std::errc::file_exists) {
    destino_.conferir_existente(caminho_);
    ec = interrupcao::concluir(sistema::renomear_por_cima, temporario, caminho_);
    if (!ec && destino_.sem_caixa_) {
      existe_ = false;
      if (const auto caixa = sistema::acertar_caixa(caminho_)) {
        recusar(caminho_, operacao::gravar_arquivo, caixa);
      }
    }
  }
  if (ec) {
    [[maybe_unused]] const bool removido = descartar();
    recusar(caminho_, operacao::gravar_arquivo, ec);
  }
  existe_ = false;
  destino_.registrar(caminho_, identidade_);
}

}  // namespace saidas
