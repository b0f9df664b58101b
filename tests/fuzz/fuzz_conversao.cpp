// Alvo de fuzzing da conversão de um arquivo inteiro: os bytes viram um
// arquivo, que é lido e gravado pelas funções do programa. Sem queda e sem
// vazamento; quando a conversão dá certo, a saída lida de volta pela
// windows-1252 é exatamente o texto da entrada, com cada fim de linha como
// CR LF; quando falha, é pelo motivo que a referência prevê, nenhum arquivo
// de saída (nem temporário) fica para trás, e o diagnóstico (com as dicas
// tiradas dos bytes) é UTF-8 válido sem nada que aja sobre o terminal, uma
// linha (e, num caractere sem equivalente, uma por caractere distinto, com
// as ocorrências e a posição da primeira que a referência conta). Depois, no texto decodificado (ou
// no trecho válido antes do erro), cada implementação dos laços em blocos acha o mesmo primeiro
// caractere sem equivalente que a portátil e codifica os mesmos bytes, e a
// conversão de um pedaço numa passagem (com o laço direto de cada uma que o
// tem) dá o que a portátil dá em duas.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../conversao_de_teste.hpp"
#include "arquivo_texto.hpp"
#include "caracteres_sem_equivalente.hpp"
#include "entradas/pastas.hpp"
#include "exigir.hpp"
#include "mensagens/diagnostico.hpp"
#include "mensagens/falha.hpp"
#include "mensagens/nomes.hpp"
#include "referencia.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/utf8.hpp"

namespace fs = std::filesystem;

namespace {

// Uma pasta própria deste processo, em memória quando o sistema tem uma,
// criada a cada entrada e removida ao fim dela: o libFuzzer termina sem
// passar pelos destrutores nem pelo atexit.
struct pasta_de_trabalho {
  fs::path caminho;
  pasta_de_trabalho() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    caminho = base / ("fuzz_conversao_" + std::to_string(::getpid()));
    fs::create_directories(caminho);
  }
  ~pasta_de_trabalho() { fs::remove_all(caminho); }
};

std::size_t quantos_arquivos(const fs::path& pasta) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(pasta), fs::directory_iterator()));
}

std::string ler_tudo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A linha e a coluna do caractere que vem depois dos primeiros `quantos` do
// texto normalizado.
bool mesma_posicao(const utf8::posicao& onde, const std::vector<char32_t>& texto,
                   std::size_t quantos) {
  std::uint64_t linha = 1;
  std::uint64_t coluna = 1;
  for (std::size_t k = 0; k < quantos; ++k) {
    if (texto[k] == U'\n') {
      ++linha;
      coluna = 1;
    } else {
      ++coluna;
    }
  }
  return onde.linha == linha && onde.coluna == coluna;
}

// Os caracteres sem equivalente do texto normalizado, como o diagnóstico os
// conta: os primeiros `limite` distintos com as suas ocorrências, e os
// outros, quantos e quantas vezes.
bool mesmos_caracteres(const erro_sem_equivalente& e, const std::vector<char32_t>& texto,
                       std::size_t limite) {
  std::vector<char32_t> distintos;
  std::vector<std::uint64_t> ocorrencias;
  std::size_t k_mostrado = 0;
  std::uint64_t outras = 0;
  for (std::size_t k = 0; k < texto.size(); ++k) {
    if (referencia::representavel_1252(texto[k])) continue;
    std::size_t i = 0;
    while (i < distintos.size() && distintos[i] != texto[k]) ++i;
    if (i == distintos.size()) {
      distintos.push_back(texto[k]);
      ocorrencias.push_back(0);
      if (i < limite) {
        if (k_mostrado >= e.caracteres.size()) return false;
        const caractere_sem_equivalente& c = e.caracteres[k_mostrado++];
        if (c.ponto_codigo != texto[k] || !mesma_posicao(c.primeira, texto, k)) return false;
      }
    }
    ++ocorrencias[i];
    if (i >= limite) ++outras;
  }
  if (k_mostrado != e.caracteres.size()) return false;
  for (std::size_t i = 0; i < e.caracteres.size(); ++i) {
    if (e.caracteres[i].ocorrencias != ocorrencias[i]) return false;
  }
  const std::size_t outros = distintos.size() > limite ? distintos.size() - limite : 0;
  return e.outros_distintos == outros && e.outras_ocorrencias == outras;
}

// Cada linha da mensagem como ela sai: nada que precisaria da forma segura,
// a não ser o '<' das formas <U+XXXX> que o texto em volta de um caractere já
// traz (o caminho da pasta não tem '<').
bool linhas_seguras(std::string_view mensagem) {
  std::string sem_menor;
  for (const char c : mensagem) {
    if (c == '\n') {
      if (nomes::mostrar_bytes(sem_menor) != sem_menor) return false;
      sem_menor.clear();
    } else if (c != '<') {
      sem_menor += c;
    }
  }
  return nomes::mostrar_bytes(sem_menor) == sem_menor;
}

struct procura_e_codificacao {
  std::optional<pagina_codigo::sem_equivalente> faltante;
  std::string bytes;  // do trecho antes do primeiro caractere sem equivalente
};

procura_e_codificacao procurar_e_codificar(const pagina_codigo::codificador& codificador,
                                           std::string_view texto) {
  procura_e_codificacao r{codificador.procurar(texto), {}};
  const std::string_view conferido = r.faltante ? texto.substr(0, r.faltante->deslocamento) : texto;
  r.bytes = codificar(codificador, conferido);
  return r;
}

// Um pedaço convertido: o pedaço depois da conversão, o resultado e os bytes.
struct pedaco_convertido {
  std::string dados;
  pagina_codigo::texto_conferido c;
  std::string bytes;
};

// O pedaço pelo caminho em duas passagens: decodificar e conferir, e só sem
// falha codificar.
pedaco_convertido em_duas_passagens(const pagina_codigo::codificador& codificador,
                                    const std::string& bytes) {
  pedaco_convertido r{bytes, {}, {}};
  r.c = codificador.decodificar_e_procurar(r.dados.data(), r.dados.size());
  if (!r.c.decodificacao.erro && !r.c.faltante) {
    r.bytes = codificar(codificador, {r.dados.data(), r.c.decodificacao.tamanho});
  }
  return r;
}

pedaco_convertido numa_passagem(const pagina_codigo::codificador& codificador,
                                const std::string& bytes) {
  pedaco_convertido r{bytes, {}, {}};
  r.c = converter(codificador, r.dados, r.bytes);
  return r;
}

// Cada implementação contra a portátil, no texto que a leitura daria; e a
// conversão dos bytes como um pedaço só (o laço direto e o caminho exato onde
// ele para) contra a da portátil numa passagem e nas duas.
void comparar_implementacoes(const std::string& bytes) {
  const auto& implementacoes = implementacao::disponiveis();
  const pagina_codigo::codificador referencia =
      pagina_codigo::codificador_ansi(*implementacoes.front());
  std::string texto = bytes;
  texto.resize(referencia.decodificar(texto.data(), texto.size()).tamanho);
  const procura_e_codificacao portatil = procurar_e_codificar(referencia, texto);
  const pedaco_convertido pedaco = em_duas_passagens(referencia, bytes);
  const pedaco_convertido direto = numa_passagem(referencia, bytes);
  for (const implementacao::funcoes* f : implementacoes) {
    const pagina_codigo::codificador codificador = pagina_codigo::codificador_ansi(*f);
    const procura_e_codificacao r = procurar_e_codificar(codificador, texto);
    exigir(r.faltante.has_value() == portatil.faltante.has_value());
    if (r.faltante) {
      exigir(r.faltante->deslocamento == portatil.faltante->deslocamento);
      exigir(r.faltante->ponto_codigo == portatil.faltante->ponto_codigo);
    }
    exigir(r.bytes == portatil.bytes);
    const pedaco_convertido p = numa_passagem(codificador, bytes);
    const auto& e = pedaco.c.decodificacao;
    const auto& d = p.c.decodificacao;
    exigir(p.bytes == pedaco.bytes && d.tamanho == e.tamanho);
    exigir(p.bytes == direto.bytes && d.tamanho == direto.c.decodificacao.tamanho &&
           p.c.faltante.has_value() == direto.c.faltante.has_value());
    exigir(d.erro.has_value() == e.erro.has_value());
    if (e.erro) {
      exigir(d.erro->deslocamento == e.erro->deslocamento && d.erro->tipo == e.erro->tipo &&
             d.erro->comprimento == e.erro->comprimento);
    }
    exigir(p.c.faltante.has_value() == pedaco.c.faltante.has_value());
    if (pedaco.c.faltante) {
      exigir(p.c.faltante->deslocamento == pedaco.c.faltante->deslocamento &&
             p.c.faltante->ponto_codigo == pedaco.c.faltante->ponto_codigo);
    }
    // Numa falha, a linha e a coluna saem do pedaço decodificado.
    if (e.erro || pedaco.c.faltante) {
      exigir(p.dados.compare(0, e.tamanho, pedaco.dados, 0, e.tamanho) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  comparar_implementacoes(std::string(reinterpret_cast<const char*>(dados), n));

  const pasta_de_trabalho pasta;
  // Duas pastas, como as da execução: a de saída nunca é a de entrada.
  const fs::path pasta_entrada = pasta.caminho / "entrada";
  const fs::path pasta_saida = pasta.caminho / "saida";
  fs::create_directories(pasta_entrada);
  fs::create_directories(pasta_saida);
  const fs::path entrada = pasta_entrada / "entrada.txt";
  const fs::path saida = pasta_saida / "saida.txt";
  const std::string bytes(reinterpret_cast<const char*>(dados), n);
  {
    std::ofstream f(entrada, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    exigir(f.good());
  }

  const referencia::decodificado esperado = referencia::decodificar(bytes);
  const std::vector<char32_t> texto = referencia::normalizar(esperado.pontos);
  std::optional<char32_t> sem_equivalente;
  std::size_t antes_dele = texto.size();
  for (std::size_t k = 0; k < texto.size(); ++k) {
    if (!referencia::representavel_1252(texto[k])) {
      sem_equivalente = texto[k];
      antes_dele = k;
      break;
    }
  }

  try {
    const std::vector<sistema::entrada_pasta> entradas;
    saidas::pasta destino(pasta_saida, pasta_entrada, entradas);
    // As áreas e o codificador para o processo todo, como os da execução do
    // programa; na compilação de fuzzing, os pedaços são pequenos e as
    // fronteiras entre duas leituras caem dentro das entradas.
    static area_leitura leitura;
    static const area_conversao conversao;
    static const pagina_codigo::codificador codificador =
        pagina_codigo::codificador_ansi(*implementacao::disponiveis().back());
    auto aberta = pastas::abrir_entrada(entrada, false);
    leitor_utf8 texto_lido =
        ler_arquivo_utf8(entrada, std::move(aberta->arquivo), aberta->estado, leitura);
    gravar_arquivo_ansi(saida, texto_lido, codificador, conversao, destino);
    exigir(!esperado.falha.has_value());
  } catch (const falha& f) {
    exigir(ler_tudo(entrada) == bytes);
    exigir(!fs::exists(saida) && quantos_arquivos(pasta_saida) == 0);
    const std::string mensagem = diagnostico::descrever(f);
    exigir(linhas_seguras(mensagem));
    if (const auto* e = std::get_if<erro_utf8>(&f.detalhe())) {
      exigir(esperado.falha.has_value() && e->tipo == esperado.falha->tipo);
      exigir(e->bytes.size() >= 1 &&
             bytes.compare(esperado.falha->deslocamento, e->bytes.size(), e->bytes) == 0);
      exigir(mesma_posicao(e->onde, texto, texto.size()));
    } else if (const auto* e = std::get_if<erro_sem_equivalente>(&f.detalhe())) {
      exigir(!esperado.falha.has_value() && sem_equivalente.has_value());
      exigir(e->ponto_codigo == sem_equivalente && e->pagina == 1252);
      exigir(mesma_posicao(e->onde, texto, antes_dele));
      exigir(mesmos_caracteres(*e, texto, coleta_sem_equivalente::limite));
    } else {
      std::abort();
    }
    return 0;
  }
  exigir(!sem_equivalente.has_value());
  exigir(ler_tudo(entrada) == bytes);
  exigir(quantos_arquivos(pasta_saida) == 1);

  std::vector<char32_t> com_crlf;
  for (const char32_t cp : texto) {
    if (cp == U'\n') com_crlf.push_back(U'\r');
    com_crlf.push_back(cp);
  }
  std::vector<char32_t> lido_de_volta;
  for (const char c : ler_tudo(saida)) {
    lido_de_volta.push_back(referencia::caractere_1252(static_cast<unsigned char>(c)));
  }
  exigir(lido_de_volta == com_crlf);
  return 0;
}
