// Decodificação estrita de UTF-8 (RFC 3629) e a contagem de linhas e colunas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace implementacao {
struct funcoes;
}

namespace utf8 {

enum class tipo_erro {
  byte_inicial_invalido,  // 80..BF isolado, C0, C1, F5..FF
  sequencia_cortada,      // faltam bytes de continuação (também no fim do arquivo)
  forma_sobrelonga,       // um valor escrito com mais bytes que o necessário
  substituto,             // U+D800..U+DFFF codificado
  acima_de_10ffff,        // valor além do último ponto de código
};

struct erro_decodificacao {
  tipo_erro tipo;
  std::size_t deslocamento;  // início da sequência inválida na entrada original
  std::size_t comprimento;   // quantos bytes a partir dali formam a sequência recusada
};

struct resultado_decodificacao {
  // Tamanho do texto normalizado: o texto todo quando não há erro; senão o
  // trecho já normalizado que precede o erro.
  std::size_t tamanho;
  std::optional<erro_decodificacao> erro;
};

// Um passo da decodificação estrita: o caractere que começa em d[i] (i < n)
// e quantos bytes ele ocupa; ou, se ali não começa um caractere válido, o
// erro e quantos bytes formam a sequência recusada. É a regra única do
// programa para um caractere UTF-8: os laços em blocos só aceitam o que ela
// aceita, e os nomes e a dobra de caixa a usam como está.
struct passo {
  char32_t ponto_codigo = 0;
  std::size_t tamanho = 0;  // 0 quando há erro
  tipo_erro erro = tipo_erro::byte_inicial_invalido;
  std::size_t comprimento = 0;  // só com erro
};
passo decodificar_um(const unsigned char* d, std::size_t n, std::size_t i);

// Se o byte continua um caractere (10xxxxxx), em vez de começá-lo.
inline bool continuacao(unsigned char c) { return (c & 0xC0) == 0x80; }
inline bool continuacao(char c) { return continuacao(static_cast<unsigned char>(c)); }

// O caractere que acaba logo antes de texto[i], num texto válido; 0 no
// começo do texto.
char32_t caractere_antes(std::string_view texto, std::size_t i);

// Acrescenta o ponto de código, em UTF-8, ao fim de `r`.
void acrescentar(std::string& r, char32_t cp);

// Valida dados[0, n) como UTF-8 estrito e, no mesmo lugar, troca cada CR LF e
// cada CR isolado por LF. O texto normalizado nunca é maior que a entrada e
// ocupa dados[0, tamanho). Em caso de erro, os bytes a partir de
// erro->deslocamento continuam como foram lidos. Um pedaço de um texto maior
// tem de acabar entre dois caracteres e nunca entre CR e LF. Os blocos passam
// pelos laços de `laco`.
resultado_decodificacao decodificar_no_lugar(const implementacao::funcoes& laco, char* dados,
                                             std::size_t n);

// O condutor da decodificação no lugar sobre um laço em blocos: os blocos até
// onde o laço para (um erro, o fim, um caso raro), e ali um caractere pela
// regra única, decodificar_um, com CR LF e CR isolado trocados por LF.
// `laco(d, n, &i, &j)` avança como implementacao::funcoes::decodificar;
// `depois(cp, j)` recebe cada caractere fora do ASCII que passa um a um e a
// posição dele no texto normalizado.
template <class Laco, class Depois>
resultado_decodificacao conduzir(unsigned char* d, std::size_t n, Laco&& laco, Depois&& depois) {
  std::size_t i = 0;  // leitura
  std::size_t j = 0;  // escrita; j <= i sempre
  while (i < n) {
    laco(d, n, &i, &j);
    if (i == n) break;

    const unsigned char c = d[i];
    if (c < 0x80) {
      if (c == '\r') {
        d[j++] = '\n';
        i += (i + 1 < n && d[i + 1] == '\n') ? 2 : 1;
      } else {
        d[j++] = c;
        ++i;
      }
      continue;
    }

    const passo p = decodificar_um(d, n, i);
    if (p.tamanho == 0) return {j, erro_decodificacao{p.erro, i, p.comprimento}};
    depois(p.ponto_codigo, j);
    for (std::size_t k = 0; k < p.tamanho; ++k) d[j + k] = d[i + k];
    i += p.tamanho;
    j += p.tamanho;
  }
  return {j, std::nullopt};
}

struct posicao {
  std::uint64_t linha;   // a partir de 1
  std::uint64_t coluna;  // em caracteres, a partir de 1
};

// Linha e coluna do caractere que viria logo depois de `prefixo`, um texto UTF-8
// válido cujo único fim de linha é LF.
posicao posicao_apos(std::string_view prefixo);

// Lê o ponto de código que começa em p (UTF-8 já validado) e avança p.
inline char32_t ler_ponto_codigo(const unsigned char*& p) {
  const unsigned char c = p[0];
  if (c < 0x80) {
    p += 1;
    return c;
  }
  if (c < 0xE0) {
    const char32_t v = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
    p += 2;
    return v;
  }
  if (c < 0xF0) {
    const char32_t v = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    p += 3;
    return v;
  }
  const char32_t v = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                     (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  p += 4;
  return v;
}

}  // namespace utf8
