/*
 * Turns UTF-8 bytes into code points and back, and derives line and column from a text. The strict
 * decoder takes the payload bits and expected size from the lead byte, counts the continuation
 * bytes really there, refuses bad forms by the second byte, and then assembles the value. In-place
 * decoding hands the block loop to conduzir, which falls back to that same decoder where the loop
 * stops. The backward lookup finds a lead byte and decodes forward from it.
 */
#include "texto/utf8.hpp"

#include <algorithm>
#include <cstring>

#include "texto/blocos/implementacao.hpp"

namespace utf8 {

namespace {

// Quantos bytes de continuação seguem dados[i] (no máximo `ate`), para mostrar
// a sequência recusada inteira.
std::size_t continuacoes(const unsigned char* d, std::size_t i, std::size_t n, std::size_t ate) {
  std::size_t k = 0;
  while (k < ate && i + 1 + k < n && continuacao(d[i + 1 + k])) ++k;
  return k;
}

}  // namespace

passo decodificar_um(const unsigned char* d, std::size_t n, std::size_t i) {
  const unsigned char c = d[i];
  if (c < 0x80) return {c, 1};
  const auto erro = [](tipo_erro tipo, std::size_t comprimento) {
    passo p;
    p.erro = tipo;
    p.comprimento = comprimento;
    return p;
  };
  std::size_t tamanho;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    tamanho = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    tamanho = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    tamanho = 4, cp = c & 0x07;
  } else {
    return erro(tipo_erro::byte_inicial_invalido, 1);
  }
  const std::size_t presentes = continuacoes(d, i, n, tamanho - 1);
  // Must come before d[i + 1] is read: with no continuation byte counted, that index may already
  // be n.
  if (presentes == 0) return erro(tipo_erro::sequencia_cortada, 1);
  // O segundo byte já decide as formas proibidas de três e quatro bytes.
  const unsigned char c1 = d[i + 1];
  // Tested before the missing-bytes case, so E0 80 followed by 'A' is reported as forma_sobrelonga
  // with length 2, not as sequencia_cortada.
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xF0 && c1 < 0x90)) {
    return erro(tipo_erro::forma_sobrelonga, 1 + presentes);
  }
  if (c == 0xED && c1 >= 0xA0) return erro(tipo_erro::substituto, 1 + presentes);
  if (c == 0xF4 && c1 >= 0x90) return erro(tipo_erro::acima_de_10ffff, 1 + presentes);
  if (presentes < tamanho - 1) return erro(tipo_erro::sequencia_cortada, 1 + presentes);
  // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
  for (std::size_t k = 1; k < tamanho; ++k) cp = (cp << 6) | (d[i + k] & 0x3F);
  return {cp, tamanho};
}

void acrescentar(std::string& r, char32_t cp) {
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

resultado_decodificacao decodificar_no_lugar(const implementacao::funcoes& laco, char* dados,
                                             std::size_t n) {
  return conduzir(
      reinterpret_cast<unsigned char*>(dados), n,
      [&](unsigned char* d, std::size_t tamanho, std::size_t* i, std::size_t* j) {
        // The loop's counters go back into conduzir's i and j, so the single-character step
        // resumes exactly where the blocks stopped.
        const implementacao::avanco a = laco.decodificar(d, tamanho, {*i, *j, 0});
        *i = a.lidos;
        *j = a.normalizados;
      },
      [](char32_t, std::size_t) {});
}

char32_t caractere_antes(std::string_view texto, std::size_t i) {
  if (i == 0) return 0;
  std::size_t k = i - 1;
  while (k > 0 && continuacao(texto[k])) --k;
  // Passing i as the length keeps the decoder from reading past the character that ends there.
  return decodificar_um(reinterpret_cast<const unsigned char*>(texto.data()), i, k).ponto_codigo;
}

posicao posicao_apos(std::string_view prefixo) {
  const auto linhas = std::count(prefixo.begin(), prefixo.end(), '\n');
  const auto fim_linha = prefixo.rfind('\n');
  const std::string_view ultima =
      fim_linha == std::string_view::npos ? prefixo : prefixo.substr(fim_linha + 1);
  const auto caracteres =
      std::count_if(ultima.begin(), ultima.end(), [](char c) { return !continuacao(c); });
  return {static_cast<std::uint64_t>(linhas) + 1, static_cast<std::uint64_t>(caracteres) + 1};
}

}  // namespace utf8
