/*
 * Gathers the characters of a text that the target page cannot represent and turns them into one
 * failure with positions, context and suggested replacements. Pieces go through examinar in file
 * order; it passes each hit to registrar, which keeps the first occurrence in detail or only
 * counts it. State carried between pieces supplies the character before a hit that opens a piece.
 * Once the file is read to the end, falha resolves the stored points to lines and columns, and it
 * needs at least one recorded hit.
 */
#include "caracteres_sem_equivalente.hpp"

#include <algorithm>

#include "texto/decomposicao.hpp"
#include "texto/utf8.hpp"

namespace {

// O caractere de texto válido que começa em `i`, e quantos bytes ele tem.
utf8::passo caractere_em(std::string_view texto, std::size_t i) {
  return utf8::decodificar_um(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(),
                              i);
}

// Até quantos caracteres de cada lado o texto em volta mostra.
constexpr std::size_t caracteres_em_volta = 24;

bool espaco(char c) { return c == ' ' || c == '\t'; }

// Umas palavras de cada lado de texto[onde, onde + n), na mesma linha e no
// mesmo pedaço, cortadas entre duas palavras quando há um espaço.
std::string em_volta(std::string_view texto, std::size_t onde, std::size_t n) {
  std::size_t inicio = onde;
  std::size_t contados = 0;
  // Steps back one whole character per turn: continuation bytes are skipped, so a three-byte
  // character counts once and is never split.
  while (inicio > 0 && texto[inicio - 1] != '\n' && contados < caracteres_em_volta) {
    --inicio;
    while (inicio > 0 && utf8::continuacao(texto[inicio])) --inicio;
    ++contados;
  }
  // Reaching the count may have cut a word, so the start moves past the next space, unless it
  // already sits at a line start.
  if (contados == caracteres_em_volta && inicio > 0 && texto[inicio - 1] != '\n') {
    const std::size_t espaco_antes = texto.substr(0, onde).find(' ', inicio);
    if (espaco_antes != std::string_view::npos) inicio = espaco_antes + 1;
  }
  std::size_t fim = onde + n;
  contados = 0;
  while (fim < texto.size() && texto[fim] != '\n' && contados < caracteres_em_volta) {
    ++fim;
    while (fim < texto.size() && utf8::continuacao(texto[fim])) ++fim;
    ++contados;
  }
  if (contados == caracteres_em_volta && fim < texto.size() && texto[fim] != '\n') {
    const std::size_t espaco_depois = texto.rfind(' ', fim - 1);
    // A space found before the character's end is ignored, otherwise the cut would drop the
    // character being shown.
    if (espaco_depois != std::string_view::npos && espaco_depois >= onde + n) fim = espaco_depois;
  }
  while (inicio < onde && espaco(texto[inicio])) ++inicio;
  while (fim > onde + n && espaco(texto[fim - 1])) --fim;
  return std::string(texto.substr(inicio, fim - inicio));
}

}  // namespace

// The codificador is kept by reference and must outlive this object. The flags cover U+0000 to
// U+10FFFF, so a code point is its own index.
coleta_sem_equivalente::coleta_sem_equivalente(const pagina_codigo::codificador& codificador)
    : codificador_(codificador), vistos_(0x110000) {
  achados_.reserve(limite);
}

void coleta_sem_equivalente::examinar(
    const leitor_utf8& texto, std::string_view decodificado,
    const std::optional<pagina_codigo::sem_equivalente>& primeiro) {
  std::optional<pagina_codigo::sem_equivalente> f = primeiro;
  std::size_t desde = 0;
  while (f) {
    // Offsets from procurar count from the substring start: a three-byte hit at 5 makes desde 8,
    // and a next offset of 2 means byte 10.
    const std::size_t onde = desde + f->deslocamento;
    registrar(texto, decodificado, onde, f->ponto_codigo);
    desde = onde + caractere_em(decodificado, onde).tamanho;
    f = codificador_.procurar(decodificado.substr(desde));
  }
  // Updated only after the hits are registered, since registrar still needs the previous piece's
  // last character. An empty piece leaves it unchanged.
  if (!decodificado.empty()) ultimo_ = utf8::caractere_antes(decodificado, decodificado.size());
  primeiro_pedaco_ = false;
}

void coleta_sem_equivalente::registrar(const leitor_utf8& texto, std::string_view decodificado,
                                       std::size_t onde, char32_t ponto_codigo) {
  if (vistos_[ponto_codigo]) {
    const auto a = std::find_if(achados_.begin(), achados_.end(),
                                [&](const achado& x) { return x.ponto_codigo == ponto_codigo; });
    if (a != achados_.end()) {
      ++a->ocorrencias;
    } else {
      // Seen but not stored means it came after the limit: a 21st distinct character met twice
      // adds one to outros_distintos_ and two here.
      ++outras_ocorrencias_;
    }
    return;
  }
  vistos_[ponto_codigo] = true;
  if (achados_.size() == limite) {
    ++outros_distintos_;
    ++outras_ocorrencias_;
    return;
  }
  const std::size_t n = caractere_em(decodificado, onde).tamanho;
  const bool no_comeco = onde == 0 && primeiro_pedaco_;
  achados_.push_back({ponto_codigo, 1, texto.marcar(onde), em_volta(decodificado, onde, n),
                      onde > 0 ? utf8::caractere_antes(decodificado, onde) : ultimo_, no_comeco});
}

erro_sem_equivalente coleta_sem_equivalente::falha(leitor_utf8& texto,
                                                   const std::filesystem::path& entrada) const {
  std::vector<leitor_utf8::ponto> pontos;
  for (const achado& a : achados_) pontos.push_back(a.onde);
  std::vector<utf8::posicao> posicoes(pontos.size());
  // First occurrences are stored in file order, as posicoes requires, so one reread serves them
  // all.
  texto.posicoes(pontos, posicoes);

  erro_sem_equivalente e{achados_.front().ponto_codigo, codificador_.pagina(), posicoes.front(),
                         entrada};
  e.outros_distintos = outros_distintos_;
  e.outras_ocorrencias = outras_ocorrencias_;
  for (std::size_t i = 0; i < achados_.size(); ++i) {
    const achado& a = achados_[i];
    caractere_sem_equivalente c{a.ponto_codigo, a.ocorrencias, posicoes[i], a.em_volta, {}};
    // Uma marca combinante logo depois de uma letra cuja forma composta a
    // página tem: o texto foi escrito decomposto, e a troca é compô-lo.
    if (decomposicao::marca_combinante(a.ponto_codigo)) {
      const char32_t letra = a.antes_no_arquivo ? texto.caractere_antes(a.onde) : a.antes;
      const char32_t composta = letra != 0 ? decomposicao::composta(letra, a.ponto_codigo) : 0;
      if (composta != 0 && codificador_.tem(composta)) {
        c.letra = letra;
        c.composta = composta;
      }
    }
    if (c.composta == 0) c.troca = codificador_.troca_sugerida(a.ponto_codigo);
    e.caracteres.push_back(std::move(c));
  }
  return e;
}
