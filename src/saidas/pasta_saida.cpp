#include "saidas/pasta_saida.hpp"

#include <string>

#include "entradas/pastas.hpp"
#include "mensagens/falha.hpp"
#include "mensagens/recusa.hpp"
#include "texto/dobra_caixa.hpp"
#include "texto/sem_caixa.hpp"

namespace fs = std::filesystem;

namespace saidas {

pasta::pasta(fs::path caminho, const fs::path& pasta_entrada,
             const std::vector<sistema::entrada_pasta>& entradas, const exames& exames)
    : exames_(exames),
      caminho_(std::move(caminho)),
      entradas_(entradas),
      pasta_entrada_(pasta_entrada) {
  conhecer_existentes();
  conhecer_entradas(pasta_entrada);
}

void pasta::conhecer_existentes() {
  std::vector<sistema::entrada_pasta> existentes;
  if (const auto ec = exames_.listar(caminho_, existentes)) {
    recusar(caminho_, operacao::listar_pasta, ec);
  }
  existentes_.reserve(existentes.size());
  for (auto& e : existentes) {
    // Uma sobra é só um temporário cuja trava ninguém segura: o de uma
    // execução viva, em qualquer espaço de processos, nunca.
    if (nome_de_temporario(e.nome) && sistema::remover_sobra(caminho_ / e.nome)) continue;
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
    // Só as candidatas são entradas: as outras nunca são lidas, e um nome que
    // não é simples nunca é usado como caminho.
    if (!pastas::candidata(e.nome) || !pastas::nome_simples(e.nome)) continue;
    if (!e.regular || !conferida) {
      sistema::estado_arquivo estado;
      if (exames_.examinar(pasta_entrada / e.nome, true, estado)) continue;
      if (e.regular) {
        conferida = true;
        listagem_confiavel = estado.identidade == e.identidade;
      }
      if (estado.tipo == sistema::tipo_arquivo::regular) lidas_.emplace(estado.identidade, i);
    } else if (listagem_confiavel) {
      lidas_.emplace(e.identidade, i);
    } else {
      sistema::estado_arquivo estado;
      if (!exames_.examinar(pasta_entrada / e.nome, true, estado) &&
          estado.tipo == sistema::tipo_arquivo::regular) {
        lidas_.emplace(estado.identidade, i);
      }
    }
  }
}

void pasta::conferir_outra_pasta(const fs::path& saida) {
  if (outra_pasta_conferida_) return;
  outra_pasta_conferida_ = true;
  // As identidades não bastam: duas montagens do mesmo compartilhamento (de
  // rede, em espaço de usuário) dão à mesma pasta dispositivos diferentes, e
  // a cada arquivo dela duas identidades. Um nome novo, que só este processo
  // conhece, criado aqui e visto na pasta de entrada diz que as duas são uma
  // só, digam os números o que disserem. A sonda é um temporário como os
  // outros, travado antes de ter nome e vigiado pela interrupção, e é
  // removida ao sair daqui.
  temporario sonda(caminho_, saida);
  const fs::path nome = sonda.nomear().filename();
  sistema::estado_arquivo la;
  if (exames_.examinar(pasta_entrada_ / nome, false, la)) {
    sonda.remover();
    return;
  }
  // Com a mesma identidade pelos dois caminhos (um link, uma montagem bind),
  // a regra dos arquivos já diria isto da saída.
  throw falha(saida, erro_mesmo_arquivo{pasta_entrada_ / saida.filename(),
                                        la.identidade != sonda.identidade()});
}

std::optional<sistema::estado_arquivo> pasta::conferir_existente(const fs::path& caminho) {
  conhecer_pendentes();
  sistema::estado_arquivo e;
  if (const auto ec = exames_.examinar(caminho, false, e)) {
    if (sistema::nao_existe(ec)) return std::nullopt;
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
    if (!exames_.examinar(caminho_ / g->second, false, agora) && agora.identidade == e.identidade) {
      throw falha(caminho, erro_saidas_iguais{pasta_entrada_ / g->second});
    }
  }
  if (sem_caixa_) {
    if (const auto g = gravadas_sem_caixa_.find(nomes::chave_sem_caixa(caminho.filename()));
        g != gravadas_sem_caixa_.end()) {
      throw falha(caminho, erro_saidas_iguais{pasta_entrada_ / g->second});
    }
  }
  conferir_nome(caminho, e);
  // O arquivo no caminho (um link físico de uma entrada, a própria entrada
  // quando a pasta de saída leva à de entrada) e, por um link simbólico, o
  // arquivo a que ele leva (uma entrada que é um link para esta saída).
  auto lida = lidas_.find(e.identidade);
  sistema::identidade_arquivo atingida = e.identidade;
  if (lida == lidas_.end() && e.tipo == sistema::tipo_arquivo::link) {
    sistema::estado_arquivo destino;
    if (!exames_.examinar(caminho, true, destino)) {
      lida = lidas_.find(destino.identidade);
      atingida = destino.identidade;
    }
  }
  // Do mesmo modo, a entrada ainda precisa ler esse arquivo.
  if (lida != lidas_.end()) {
    const fs::path entrada = pasta_entrada_ / entradas_[lida->second].nome;
    sistema::estado_arquivo agora;
    if (!exames_.examinar(entrada, true, agora) && agora.identidade == atingida) {
      throw falha(caminho, erro_mesmo_arquivo{entrada});
    }
  }
  if (e.somente_leitura) throw falha(caminho, erro_somente_leitura{});
  return e;
}

std::optional<fs::path> pasta::saida_antiga(const fs::path& nome) {
  // Só o nome de uma entrada leva a uma saída: o de uma pasta ou o de
  // nenhum arquivo, não.
  if (!pastas::candidata(nome) || !pastas::nome_simples(nome)) return std::nullopt;
  fs::path caminho = caminho_ / nome;
  sistema::estado_arquivo e;
  if (exames_.examinar(caminho, true, e) || e.tipo != sistema::tipo_arquivo::regular) {
    return std::nullopt;
  }
  conhecer_pendentes();
  if (lidas_.contains(e.identidade) || gravadas_.contains(e.identidade)) return std::nullopt;
  if (sem_caixa_ && gravadas_sem_caixa_.contains(nomes::chave_sem_caixa(nome))) return std::nullopt;
  return caminho;
}

void pasta::conferir_nome(const fs::path& caminho, const sistema::estado_arquivo& e) {
  const fs::path nome = caminho.filename();
  if (existentes_.contains(nome.native())) return;
  if (!existentes_sem_caixa_feitos_) {
    existentes_sem_caixa_feitos_ = true;
    existentes_sem_caixa_.reserve(existentes_.size());
    for (const auto& n : existentes_) existentes_sem_caixa_.insert(nomes::chave_sem_caixa(n));
  }
  const std::string chave = nomes::chave_sem_caixa(nome);
  if (existentes_sem_caixa_.contains(chave)) return;
  // Um nome que a pasta não tinha no começo: o que ela tem agora. Se nenhum
  // nome dela é o da saída, a caixa à parte, o caminho chegou ao arquivo por
  // outro nome (um nome curto 8.3).
  std::vector<sistema::entrada_pasta> agora;
  if (const auto ec = exames_.listar(caminho_, agora)) {
    recusar(caminho_, operacao::listar_pasta, ec);
  }
  fs::path outro;
  for (auto& x : agora) {
    if (nomes::chave_sem_caixa(x.nome) == chave) {
      existentes_sem_caixa_.insert(chave);
      return;
    }
    if (x.regular && x.identidade == e.identidade) outro = caminho_ / x.nome;
  }
  throw falha(caminho, erro_outro_nome{outro});
}

void pasta::conhecer_caixa(const fs::path& temporario) {
  caixa_conhecida_ = true;
  auto nome = temporario.filename().native();
  for (auto& c : nome) c = nomes::maiuscula_ascii(c);
  // O nome em maiúsculas, que ninguém mais tem (a parte ao acaso), só
  // existe se leva ao temporário que acabou de ser criado.
  sistema::estado_arquivo maiusculo;
  sem_caixa_ = !exames_.examinar(caminho_ / nome, false, maiusculo);
  if (!sem_caixa_) return;
  // As saídas gravadas antes de a caixa ser conhecida também contam.
  for (const auto& [identidade, nome] : gravadas_) lembrar_sem_caixa(nome);
  for (const auto& nome : pendentes_) lembrar_sem_caixa(nome);
}

void pasta::lembrar_sem_caixa(const fs::path& nome) {
  gravadas_sem_caixa_.emplace(nomes::chave_sem_caixa(nome), nome);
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
    if (!exames_.examinar(caminho_ / nome, false, e)) {
      gravadas_.insert_or_assign(e.identidade, std::move(nome));
    }
  }
  pendentes_.clear();
}

void pasta::manter(temporario& t, const junto_do_nome& junto) {
  const fs::path& caminho = t.saida();
  if (!existia(caminho) && t.manter_sem_substituir(junto)) {
    registrar(caminho, t.identidade());
    return;
  }
  // Já há algo no caminho: o temporário, com nome, substitui o que estiver
  // lá depois de conferido. Uma saída antiga continua com o acesso que
  // tinha.
  const fs::path& temporario = t.nomear();
  if (!caixa_conhecida_) conhecer_caixa(temporario);
  const auto antigo = conferir_existente(caminho);
  if (antigo && antigo->tipo == sistema::tipo_arquivo::regular)
    t.herdar_atributos(caminho, *antigo);
  t.manter_substituindo(junto);
  // Gravada já com o nome: se a caixa dele não se deixa acertar, o que está
  // no caminho é esta saída, não a antiga.
  registrar(caminho, t.identidade());
  if (sem_caixa_) {
    if (const auto caixa = sistema::acertar_caixa(caminho)) {
      recusar(caminho, operacao::gravar_arquivo, caixa);
    }
  }
}

}  // namespace saidas
