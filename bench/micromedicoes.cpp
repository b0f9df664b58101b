// Velocidade de cada passo da conversão de um texto já em memória, em bytes
// de entrada por segundo: a decodificação no lugar, a procura de caracteres
// sem equivalente, as duas numa passagem só, a codificação e a conversão
// inteira (também a de um pedaço só, que fica no cache). Três textos: português comum (cerca de 8 %
// dos bytes fora do ASCII), o mesmo com um caractere de três bytes a cada 600 bytes, mais ou menos,
// um texto denso em caracteres de dois e três bytes e um denso só nos de
// dois bytes do Latin-1; e, na conversão de um
// pedaço com a tabela da página 932, um texto em japonês. Cada passo é medido
// com cada implementação dos laços em blocos que o processador tem (portatil, sse2, avx2, avx512),
// com o nome dela no nome da medição: decodificar/avx512/portugues_crlf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversao_de_teste.hpp"
#include "cp932_dos_codecs.hpp"
#include "tamanhos.hpp"
#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/utf8.hpp"

namespace {

constexpr std::size_t tamanho_texto = 16 << 20;

std::string montar(const std::vector<std::string_view>& palavras, std::string_view fim_linha) {
  std::mt19937 sorteio(20261215);
  std::uniform_int_distribution<std::size_t> qual(0, palavras.size() - 1);
  std::uniform_int_distribution<int> por_linha(4, 24);
  std::string texto;
  texto.reserve(tamanho_texto + 256);
  while (texto.size() < tamanho_texto) {
    for (int k = por_linha(sorteio); k > 0; --k) {
      texto += palavras[qual(sorteio)];
      texto += ' ';
    }
    texto += fim_linha;
  }
  return texto;
}

// Palavras com acento em proporção parecida com a de um texto real.
std::string portugues(std::string_view fim_linha) {
  std::vector<std::string_view> palavras = {
      "de",      "que",      "não",     "a",       "o",        "para",       "com",    "uma",
      "os",      "no",       "se",      "na",      "por",      "mais",       "as",     "dos",
      "como",    "mas",      "foi",     "ao",      "ele",      "das",        "tem",    "à",
      "seu",     "sua",      "ou",      "ser",     "quando",   "muito",      "há",     "nos",
      "já",      "está",     "eu",      "também",  "só",       "pelo",       "pela",   "até",
      "isso",    "ela",      "entre",   "era",     "depois",   "sem",        "mesmo",  "aos",
      "ter",     "seus",     "quem",    "nas",     "me",       "esse",       "eles",   "estão",
      "você",    "tinha",    "foram",   "essa",    "num",      "nem",        "suas",   "meu",
      "minha",   "têm",      "numa",    "pelos",   "elas",     "havia",      "seja",   "qual",
      "será",    "nós",      "tenho",   "lhe",     "deles",    "essas",      "esses",  "pelas",
      "este",    "fosse",    "dele",    "tu",      "te",       "informação", "ação",   "situação",
      "público", "país",     "último",  "área",    "história", "música",     "número", "três",
      "cidade",  "trabalho", "governo", "empresa", "arquivo",  "pasta",      "texto",  "linha",
  };
  return montar(palavras, fim_linha);
}

// O português com um caractere de três bytes (€, travessões, aspas curvas,
// reticências) a cada 600 bytes, mais ou menos, como num texto real.
std::string portugues_com_tres_bytes() {
  const std::string base = portugues("\r\n");
  const std::string_view raros[] = {"€", "—", "“", "”", "–", "…"};
  std::mt19937 sorteio(20261216);
  std::uniform_int_distribution<std::size_t> distancia(400, 800);
  std::string texto;
  texto.reserve(base.size() + base.size() / 200);
  std::size_t de = 0;
  for (std::size_t k = 0; de < base.size(); ++k) {
    // O caractere entra antes de um espaço: nunca corta um caractere nem um CR LF.
    std::size_t ate = std::min(base.size(), de + distancia(sorteio));
    while (ate < base.size() && base[ate] != ' ') ++ate;
    texto.append(base, de, ate - de);
    if (ate < base.size()) texto += raros[k % std::size(raros)];
    de = ate;
  }
  return texto;
}

std::string denso() {
  std::vector<std::string_view> palavras = {
      "ação", "é",  "à", "€", "—", "–", "“", "”", "‘", "’", "…", "ção", "ãé", "çõ",
      "ê",    "ôâ", "º", "ª", "í", "ú", "ü", "Ç", "É", "Ã", "Õ", "€€",  "—“", "”…",
  };
  return montar(palavras, "\n");
}

// Denso só em caracteres de dois bytes de U+00A0 a U+00FF (as letras
// acentuadas e os sinais do Latin-1), com LF: o texto que um conversor de
// UTF-8 para Latin-1 aceita, e onde o laço converte todo bloco por conta.
std::string denso_latin1() {
  std::vector<std::string_view> palavras = {
      "ção", "é",  "à",  "ãé", "çõ", "ê",  "ôâ", "º",  "ª", "í",  "ú",   "ü", "Ç",
      "É",   "Ã",  "Õ",  "«»", "£",  "§",  "°",  "±",  "µ", "¶",  "·",   "¿", "ñÑ",
      "ÿ",   "÷×", "ßø", "Æå", "ðþ", "¼½", "¡",  "©®", "¹", "²³", "áóú",
  };
  return montar(palavras, "\n");
}

void decodificar(benchmark::State& estado, const pagina_codigo::codificador& c,
                 const std::string& original) {
  std::string dados = original;
  for (auto _ : estado) {
    // Cada volta parte do texto lido, como sai do arquivo; a cópia entra na
    // conta, e a medição "copia" mostra quanto ela custa sozinha.
    std::memcpy(dados.data(), original.data(), original.size());
    const auto r = c.decodificar(dados.data(), dados.size());
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * original.size()));
}

void copiar(benchmark::State& estado, const std::string& original) {
  std::string dados = original;
  for (auto _ : estado) {
    std::memcpy(dados.data(), original.data(), original.size());
    benchmark::DoNotOptimize(dados.data());
    benchmark::ClobberMemory();
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * original.size()));
}

// O texto já decodificado, como chega à gravação.
std::string decodificado(const pagina_codigo::codificador& c, const std::string& original) {
  std::string dados = original;
  dados.resize(c.decodificar(dados.data(), dados.size()).tamanho);
  return dados;
}

void procurar(benchmark::State& estado, const pagina_codigo::codificador& c,
              const std::string& original) {
  const std::string texto = decodificado(c, original);
  for (auto _ : estado) benchmark::DoNotOptimize(c.procurar(texto));
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * texto.size()));
}

void codificar(benchmark::State& estado, const pagina_codigo::codificador& c,
               const std::string& original) {
  const std::string texto = decodificado(c, original);
  const area_conversao area(area_conversao::capacidade_para(texto.size()));
  for (auto _ : estado) {
    benchmark::DoNotOptimize(c.codificar(texto, area));
    benchmark::ClobberMemory();
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * texto.size()));
}

void decodificar_e_procurar(benchmark::State& estado, const pagina_codigo::codificador& c,
                            const std::string& original) {
  std::string dados = original;
  for (auto _ : estado) {
    std::memcpy(dados.data(), original.data(), original.size());
    const auto r = c.decodificar_e_procurar(dados.data(), dados.size());
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * original.size()));
}

// A conversão inteira como a leitura em pedaços a faz: cada pedaço (que acaba
// entre dois caracteres e nunca depois de um CR) copiado para uma área de
// leitura e convertido na área de conversão da execução.
void converter(benchmark::State& estado, const pagina_codigo::codificador& c,
               const std::string& original) {
  constexpr std::size_t pedaco = tamanhos::pedaco_leitura;
  std::vector<std::size_t> fins;
  for (std::size_t fim = 0; fim < original.size();) {
    std::size_t f = std::min(fim + pedaco, original.size());
    while (f < original.size() &&
           ((static_cast<unsigned char>(original[f]) & 0xC0) == 0x80 || original[f - 1] == '\r')) {
      --f;
    }
    fins.push_back(f);
    fim = f;
  }
  std::vector<char> area(pedaco);
  const area_conversao saida;
  for (auto _ : estado) {
    std::size_t inicio = 0;
    std::size_t total = 0;
    for (const std::size_t fim : fins) {
      std::memcpy(area.data(), original.data() + inicio, fim - inicio);
      const auto r = c.converter(area.data(), fim - inicio, saida);
      benchmark::DoNotOptimize(saida.saida());
      total += r.escritos;
      inicio = fim;
    }
    benchmark::DoNotOptimize(total);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * original.size()));
}

// O fim do primeiro pedaço de uma leitura: o tamanho dela, recuado até o
// começo de um caractere e para fora de um CR LF, como a leitura o deixa.
std::size_t fim_do_primeiro_pedaco(const std::string& original) {
  std::size_t fim = std::min<std::size_t>(tamanhos::pedaco_leitura, original.size());
  while (fim < original.size() && ((static_cast<unsigned char>(original[fim]) & 0xC0) == 0x80 ||
                                   original[fim - 1] == '\r')) {
    --fim;
  }
  return fim;
}

// A mesma conversão de um pedaço só, sempre o primeiro, que fica no cache
// entre as voltas: o custo dos laços sem o de trazer o texto da memória, que
// na medição anterior vem de um texto de 16 MiB.
void converter_pedaco(benchmark::State& estado, const pagina_codigo::codificador& c,
                      const std::string& original) {
  const std::size_t fim = fim_do_primeiro_pedaco(original);
  std::vector<char> area(fim);
  const area_conversao saida;
  for (auto _ : estado) {
    std::memcpy(area.data(), original.data(), fim);
    const auto r = c.converter(area.data(), fim, saida);
    benchmark::DoNotOptimize(saida.saida());
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * fim));
}

// A conversão do mesmo pedaço sem a cópia dele a cada volta: o custo do laço
// numa passagem só, comparável ao de um transcodificador sobre um texto que
// já está no cache. Só vale onde a conversão deixa o pedaço como estava (o
// caminho exato o decodifica no lugar, tirando o CR de cada CR LF): onde não
// deixa, a medição diz por quê e não dá número.
void converter_laco(benchmark::State& estado, const pagina_codigo::codificador& c,
                    const std::string& original) {
  const std::size_t fim = fim_do_primeiro_pedaco(original);
  std::vector<char> area(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(fim));
  const area_conversao saida;
  const auto converter = [&] {
    const auto r = c.converter(area.data(), fim, saida);
    benchmark::DoNotOptimize(saida.saida());
    benchmark::DoNotOptimize(r);
  };
  converter();
  if (!std::equal(area.begin(), area.end(), original.begin())) {
    estado.SkipWithError("o pedaço passa pelo caminho exato, que o decodifica no lugar");
    return;
  }
  for (auto _ : estado) converter();
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * fim));
}

// Um texto em japonês: kanji e kana (três bytes em UTF-8, dois na página
// 932), katakana de meia largura (três e um), pontuação e um pouco de ASCII.
std::string japones(std::string_view fim_linha) {
  std::vector<std::string_view> palavras = {
      "東京都の",   "天気は",   "晴れです。", "漢字と",     "仮名の",     "混じった", "文章を",
      "変換する。", "日本語の", "テキスト、", "カタカナと", "ひらがな。", "ｶﾀｶﾅ",     "ﾃｷｽﾄ｡",
      "2026年",     "12月",     "UTF-8",      "ファイル",   "「変換」",   "ﾊﾝｶｸ",     "です",
  };
  return montar(palavras, fim_linha);
}

// A conversão numa passagem com a tabela de dois bytes, pedaço a pedaço como
// na leitura (a da página 932 no Windows), sobre o pedaço no cache: só o
// custo do laço.
void converter_pedaco_932(benchmark::State& estado, const pagina_codigo::codificador& c,
                          const std::string& original) {
  static const pagina_codigo_teste::cp932 pagina;
  const pagina_codigo::codificador c932 = com_tabela(*pagina.tabela, c.laco());
  const std::size_t fim = fim_do_primeiro_pedaco(original);
  std::vector<char> area(fim);
  const area_conversao saida;
  for (auto _ : estado) {
    std::memcpy(area.data(), original.data(), fim);
    const auto r = c932.converter(area.data(), fim, saida);
    if (r.decodificacao.erro || r.faltante) estado.SkipWithError("o texto não passou");
    benchmark::DoNotOptimize(saida.saida());
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * fim));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string texto_crlf = portugues("\r\n");
  const std::string texto_lf = portugues("\n");
  const std::string texto_euro = portugues_com_tres_bytes();
  const std::string texto_denso = denso();
  const std::string texto_denso_latin1 = denso_latin1();
  const std::string texto_japones_crlf = japones("\r\n");
  const std::string texto_japones_lf = japones("\n");
  benchmark::RegisterBenchmark("copiar/portugues_crlf", copiar, texto_crlf);
  using passo = void (*)(benchmark::State&, const pagina_codigo::codificador&, const std::string&);
  const struct {
    const char* nome;
    passo medir;
    const char* corpus;
    const std::string* texto;
  } medicoes[] = {
      {"decodificar", decodificar, "portugues_crlf", &texto_crlf},
      {"decodificar", decodificar, "portugues_lf", &texto_lf},
      {"decodificar", decodificar, "denso", &texto_denso},
      {"decodificar_e_procurar", decodificar_e_procurar, "portugues_crlf", &texto_crlf},
      {"decodificar_e_procurar", decodificar_e_procurar, "denso", &texto_denso},
      {"procurar", procurar, "portugues", &texto_lf},
      {"procurar", procurar, "denso", &texto_denso},
      {"codificar", codificar, "portugues", &texto_lf},
      {"codificar", codificar, "denso", &texto_denso},
      {"conversao", converter, "portugues_crlf", &texto_crlf},
      {"conversao", converter, "portugues_euro", &texto_euro},
      {"conversao", converter, "denso", &texto_denso},
      {"conversao", converter, "denso_latin1", &texto_denso_latin1},
      {"conversao_pedaco", converter_pedaco, "portugues_crlf", &texto_crlf},
      {"conversao_pedaco", converter_pedaco, "portugues_euro", &texto_euro},
      {"conversao_pedaco", converter_pedaco, "denso", &texto_denso},
      {"conversao_pedaco", converter_pedaco, "denso_latin1", &texto_denso_latin1},
      {"conversao_laco", converter_laco, "portugues_crlf", &texto_crlf},
      {"conversao_laco", converter_laco, "portugues_lf", &texto_lf},
      {"conversao_laco", converter_laco, "portugues_euro", &texto_euro},
      {"conversao_laco", converter_laco, "denso", &texto_denso},
      {"conversao_laco", converter_laco, "denso_latin1", &texto_denso_latin1},
      {"conversao_pedaco_932", converter_pedaco_932, "japones_crlf", &texto_japones_crlf},
      {"conversao_pedaco_932", converter_pedaco_932, "japones_lf", &texto_japones_lf},
  };
  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    for (const auto& m : medicoes) {
      const std::string nome = std::string(m.nome) + "/" + f->identificador + "/" + m.corpus;
      benchmark::RegisterBenchmark(nome.c_str(), [f, m](benchmark::State& estado) {
        m.medir(estado, pagina_codigo::codificador_ansi(*f), *m.texto);
      });
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
