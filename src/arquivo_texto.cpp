#include "arquivo_texto.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "caracteres_sem_equivalente.hpp"
#include "saidas/temporario.hpp"

namespace {

// Quantos bytes do fim de p[0, n) ficam para o pedaço seguinte: um caractere
// que começou e não terminou (no máximo 3 bytes), e um CR logo antes, que o
// byte seguinte decide se é CR LF. Um caractere cortado assim só se conhece
// inteiro no pedaço seguinte, também quando é um erro.
std::size_t deixar_para_o_seguinte(const char* dados, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(dados);
  std::size_t continuacoes = 0;
  while (continuacoes < 3 && continuacoes < n && utf8::continuacao(p[n - 1 - continuacoes])) {
    ++continuacoes;
  }
  std::size_t deixar = 0;
  if (continuacoes < n) {
    const unsigned char inicial = p[n - 1 - continuacoes];
    const std::size_t tamanho = inicial >= 0xF0 && inicial <= 0xF4   ? 4
                                : inicial >= 0xE0 && inicial <= 0xEF ? 3
                                : inicial >= 0xC2 && inicial <= 0xDF ? 2
                                                                     : 0;
    if (tamanho > continuacoes + 1) deixar = continuacoes + 1;
  }
  if (deixar < n && p[n - 1 - deixar] == '\r') ++deixar;
  return deixar;
}

// A linha e a coluna depois de um trecho de UTF-8 válido com os fins de
// linha como estão no arquivo (CR LF, CR isolado e LF valem um cada), contado
// em partes.
struct contagem {
  std::uint64_t fins = 0;
  std::uint64_t caracteres = 0;  // desde o último fim de linha
  bool depois_de_cr = false;
  // Algum caractere de vários bytes (num trecho válido, todo byte a partir
  // de 80 é de um deles).
  bool varios_bytes = false;

  void contar(const char* dados, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(dados[i]);
      varios_bytes |= c >= 0x80;
      if (c == '\n' && depois_de_cr) {
        depois_de_cr = false;
      } else if (c == '\n' || c == '\r') {
        ++fins;
        caracteres = 0;
        depois_de_cr = c == '\r';
      } else {
        depois_de_cr = false;
        caracteres += !utf8::continuacao(c);
      }
    }
  }
};

// Do primeiro caractere sem equivalente, no pedaço `decodificado`, até o
// fim do texto: todos os sem equivalente, como a falha do arquivo.
// A linha passageira continua a andar: num arquivo longo, esse exame é a
// leitura do resto.
erro_sem_equivalente examinar_o_resto(leitor_utf8& texto,
                                      const pagina_codigo::codificador& codificador,
                                      std::string_view decodificado,
                                      const pagina_codigo::sem_equivalente& primeiro,
                                      saidas::andamento& andamento) {
  coleta_sem_equivalente coleta(codificador);
  coleta.examinar(texto, decodificado, primeiro);
  while (const auto resto = texto.proximo()) {
    andamento.avisar(texto.lidos());
    const pagina_codigo::texto_conferido d =
        codificador.decodificar_e_procurar(resto->dados, resto->tamanho);
    if (d.decodificacao.erro) texto.recusar_utf8(d.decodificacao, codificador.pagina());
    coleta.examinar(texto, {resto->dados, d.decodificacao.tamanho}, d.faltante);
  }
  return coleta.falha(texto, texto.caminho());
}

}  // namespace

// O maior pedaço, com os bytes que o anterior deixou, cabe convertido na
// área de conversão da execução.
static_assert(area_conversao::capacidade_para(tamanhos::pedaco_leitura + 4) <=
              tamanhos::area_conversao);

std::optional<leitor_utf8::pedaco> leitor_utf8::proximo() {
  if (leitura_.no_fim()) return std::nullopt;
  // O que o pedaço anterior deixou vai para logo antes de onde a leitura cai.
  char* const leituras = area_.leituras();
  char* const dados = leituras - quantos_deixados_;
  if (quantos_deixados_ > 0) std::memmove(dados, deixados_, quantos_deixados_);
  const std::size_t lidos = leitura_.encher(leituras, tamanhos::pedaco_leitura);
  if (lidos > 0) guardar_inicio(leituras, lidos);
  inicio_pedaco_ = lidos_ - quantos_deixados_;
  lidos_ += lidos;
  disponiveis_ = quantos_deixados_ + lidos;
  // No fim do arquivo tudo vai para o decodificador: um caractere cortado no
  // fim é um erro.
  quantos_deixados_ = leitura_.no_fim() ? 0 : deixar_para_o_seguinte(dados, disponiveis_);
  const std::size_t n = disponiveis_ - quantos_deixados_;
  deixados_ = dados + n;
  pedaco_ = dados;
  if (disponiveis_ == 0) return std::nullopt;
  return pedaco{dados, n};
}

void leitor_utf8::guardar_inicio(const char* dados, std::size_t n) {
  const std::size_t copiar = std::min(n, amostra_inicio - tamanho_inicio_);
  std::memcpy(inicio_ + tamanho_inicio_, dados, copiar);
  tamanho_inicio_ += copiar;
}

void leitor_utf8::recusar_utf8(const utf8::resultado_decodificacao& r, unsigned pagina) {
  const char* const pedaco = pedaco_;
  const std::size_t disponiveis = disponiveis_;
  const std::size_t d = r.erro->deslocamento;
  const std::string bytes(pedaco + d, r.erro->comprimento);
  // Os bytes recusados e os que vêm logo depois, que podem já ser do pedaço
  // seguinte.
  const std::size_t amostra = std::max(amostra_trecho, r.erro->comprimento);
  std::string trecho(pedaco + d, std::min(disponiveis - d, amostra));
  const ponto erro = {inicio_pedaco_, utf8::posicao_apos({pedaco, r.tamanho})};
  // O que precede o erro no pedaço já está decodificado, e é válido.
  const bool varios_bytes_no_pedaco =
      std::any_of(pedaco, pedaco + r.tamanho, [](char c) { return (c & 0x80) != 0; });
  // O arquivo é lido até o fim, sem decodificar: uma recusa da leitura ou um
  // arquivo que mudou enquanto era lido vêm antes do erro de UTF-8.
  quantos_deixados_ = 0;
  bool mais = false;
  while (!leitura_.no_fim()) {
    const std::size_t lidos = leitura_.encher(area_.leituras(), tamanhos::pedaco_leitura);
    trecho.append(area_.leituras(), std::min(lidos, amostra - trecho.size()));
    mais |= lidos > 0;
  }
  bool varios_bytes_antes = false;
  const utf8::posicao onde = posicao(erro, &varios_bytes_antes);
  throw falha(leitura_.caminho(),
              erro_utf8{r.erro->tipo, bytes, onde, std::string(inicio_, tamanho_inicio_),
                        std::move(trecho), pagina, varios_bytes_no_pedaco || varios_bytes_antes,
                        !mais && d + r.erro->comprimento == disponiveis});
}

leitor_utf8::ponto leitor_utf8::marcar(std::size_t deslocamento) const {
  return {inicio_pedaco_, utf8::posicao_apos({pedaco_, deslocamento})};
}

utf8::posicao leitor_utf8::posicao(const ponto& p, bool* varios_bytes_antes) {
  utf8::posicao r;
  posicoes({&p, 1}, {&r, 1}, varios_bytes_antes);
  return r;
}

void leitor_utf8::posicoes(std::span<const ponto> pontos, std::span<utf8::posicao> posicoes,
                           bool* varios_bytes_antes) {
  // O que vem antes do pedaço de cada ponto, relido em partes pela mesma
  // área, uma vez para todos. Se o arquivo encolheu desde a leitura, conta-se
  // o que ainda há.
  contagem antes;
  std::uint64_t feito = 0;
  for (std::size_t i = 0; i < pontos.size(); ++i) {
    const ponto& p = pontos[i];
    while (feito < p.inicio_pedaco) {
      const auto pedido = static_cast<std::size_t>(
          std::min<std::uint64_t>(tamanhos::pedaco_leitura, p.inicio_pedaco - feito));
      const std::size_t lidos = leitura_.reler(feito, area_.leituras(), pedido);
      if (lidos == 0) break;
      antes.contar(area_.leituras(), lidos);
      feito += lidos;
    }
    posicoes[i] = p.no_pedaco.linha > 1
                      ? utf8::posicao{antes.fins + p.no_pedaco.linha, p.no_pedaco.coluna}
                      : utf8::posicao{antes.fins + 1, antes.caracteres + p.no_pedaco.coluna};
  }
  if (varios_bytes_antes) *varios_bytes_antes = antes.varios_bytes;
}

char32_t leitor_utf8::caractere_antes(const ponto& p) {
  if (p.inicio_pedaco == 0) return 0;
  // O pedaço anterior acaba entre dois caracteres: o último deles está nos
  // quatro bytes antes deste.
  char bytes[4];
  const std::uint64_t de = p.inicio_pedaco - std::min<std::uint64_t>(4, p.inicio_pedaco);
  const auto n = static_cast<std::size_t>(p.inicio_pedaco - de);
  if (leitura_.reler(de, bytes, n) != n) return 0;
  const char32_t c = utf8::caractere_antes({bytes, n}, n);
  return c == U'\r' ? U'\n' : c;
}

leitor_utf8 ler_arquivo_utf8(const std::filesystem::path& caminho, sistema::arquivo arquivo,
                             const sistema::estado_arquivo& aberto, area_leitura& area) {
  return leitor_utf8(caminho, std::move(arquivo), aberto, area);
}

std::unique_ptr<saidas::temporario> escrever_arquivo_ansi(
    const std::filesystem::path& caminho, leitor_utf8& texto,
    const pagina_codigo::codificador& codificador, const area_conversao& area,
    saidas::pasta& destino, saidas::andamento& andamento) {
  // O temporário nasce com os bytes do primeiro pedaço convertido: um
  // arquivo que cabe num pedaço e não se converte não cria nada.
  std::unique_ptr<saidas::temporario> saida;
  const auto temporario = [&]() -> saidas::temporario& {
    if (!saida) {
      destino.conferir_outra_pasta(caminho);
      saida = std::make_unique<saidas::temporario>(destino.caminho(), caminho);
    }
    return *saida;
  };
  while (const auto pedaco = texto.proximo()) {
    andamento.avisar(texto.lidos());
    const pagina_codigo::conversao c = codificador.converter(pedaco->dados, pedaco->tamanho, area);
    if (c.decodificacao.erro) texto.recusar_utf8(c.decodificacao, codificador.pagina());
    if (c.faltante) {
      // Nada deste arquivo vai à saída. O resto do texto é decodificado e
      // examinado até o fim: um erro de UTF-8 adiante prevalece, e o
      // diagnóstico nomeia cada caractere sem equivalente, com a linha e a
      // coluna contadas do começo do arquivo.
      saida.reset();
      throw falha(caminho,
                  examinar_o_resto(texto, codificador, {pedaco->dados, c.decodificacao.tamanho},
                                   *c.faltante, andamento));
    }
    temporario().escrever({reinterpret_cast<const char*>(area.saida()), c.escritos});
  }
  temporario();
  return saida;
}

void gravar_arquivo_ansi(const std::filesystem::path& caminho, leitor_utf8& texto,
                         const pagina_codigo::codificador& codificador, const area_conversao& area,
                         saidas::pasta& destino) {
  saidas::andamento calado;
  destino.manter(*escrever_arquivo_ansi(caminho, texto, codificador, area, destino, calado));
}
