#include "utf8.hpp"

#include <algorithm>
#include <cstring>

#include "palavra.hpp"

namespace utf8 {

namespace {

bool continuacao(unsigned char c) { return (c & 0xC0) == 0x80; }

// Quantos bytes de continuação seguem dados[i] (no máximo `ate`), para mostrar
// a sequência recusada inteira.
std::size_t continuacoes(const unsigned char* d, std::size_t i, std::size_t n, std::size_t ate) {
  std::size_t k = 0;
  while (k < ate && i + 1 + k < n && continuacao(d[i + 1 + k])) ++k;
  return k;
}

// O exame de um bloco de 16 bytes. Passam sem exame um a um o ASCII sem CR e
// as sequências de dois bytes completas (C2..DF e uma continuação); o resto
// (CR, inícios de sequências mais longas, bytes fora de lugar) é problema,
// que fica para o exame caractere a caractere.
struct exame_bloco {
  unsigned problemas;
  unsigned iniciais;  // de sequências de dois bytes
};

exame_bloco examinar(palavra::bloco b) {
  const unsigned altos = palavra::altos(b);
  const unsigned iniciais = palavra::entre(b, 0xC2, 0xDF);
  const unsigned continuacoes = palavra::entre(b, 0x80, 0xBF);
  // Uma continuação sem início logo antes, ou um início sem continuação logo
  // depois. O início no último byte tem a continuação no bloco seguinte.
  const unsigned desencontros = ((iniciais << 1) ^ continuacoes) & (palavra::alem - 1);
  const unsigned outros = altos & ~iniciais & ~continuacoes;
  return {palavra::iguais(b, '\r') | outros | desencontros, iniciais};
}

// Se o bloco passa inteiro, terminando num fim de caractere.
bool todo_simples(const exame_bloco& e) {
  return (e.problemas | (e.iniciais & (palavra::alem >> 1))) == 0;
}

// Quantos bytes do começo do bloco passam: até o primeiro problema, sem
// deixar uma sequência de dois bytes pela metade.
unsigned trecho_simples(const exame_bloco& e) {
  unsigned n = palavra::primeiro(e.problemas);
  if (n > 0 && (e.iniciais >> (n - 1)) & 1) --n;
  return n;
}

}  // namespace

resultado_decodificacao decodificar_no_lugar(char* dados, std::size_t n) {
  auto* d = reinterpret_cast<unsigned char*>(dados);
  std::size_t i = 0;  // leitura
  std::size_t j = 0;  // escrita; j <= i sempre
  const auto falhar = [&](tipo_erro tipo, std::size_t comprimento) {
    return resultado_decodificacao{j, erro_decodificacao{tipo, i, comprimento}};
  };

  // Os bytes aceitos de um bloco seguem como estão, movidos para trás se
  // algum CR LF já encurtou o texto. Gravar o bloco inteiro só é seguro
  // quando ele não alcança bytes ainda não lidos.
  const auto mover = [&](palavra::bloco b, std::size_t aceitos) {
    if (i - j >= palavra::tamanho) {
      palavra::guardar_bloco(d + j, b);
    } else if (i != j) {
      std::memmove(d + j, d + i, aceitos);
    }
    i += aceitos;
    j += aceitos;
  };

  while (i < n) {
    // Blocos inteiros enquanto são simples: com o avanço fixo, o processador
    // lê os blocos seguintes sem esperar o exame deste.
    while (n - i >= palavra::tamanho) {
      const palavra::bloco b = palavra::carregar_bloco(d + i);
      if (!todo_simples(examinar(b))) break;
      mover(b, palavra::tamanho);
    }
    // O começo simples do bloco que não é todo simples.
    if (n - i >= palavra::tamanho) {
      const palavra::bloco b = palavra::carregar_bloco(d + i);
      mover(b, trecho_simples(examinar(b)));
    }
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

    std::size_t tamanho;
    if (c >= 0xC2 && c <= 0xDF) {
      tamanho = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      tamanho = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      tamanho = 4;
    } else {
      return falhar(tipo_erro::byte_inicial_invalido, 1);
    }

    const std::size_t presentes = continuacoes(d, i, n, tamanho - 1);
    if (presentes == 0) return falhar(tipo_erro::sequencia_cortada, 1);

    // O segundo byte já decide as formas proibidas de três e quatro bytes.
    const unsigned char c1 = d[i + 1];
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xF0 && c1 < 0x90)) {
      return falhar(tipo_erro::forma_sobrelonga, 1 + presentes);
    }
    if (c == 0xED && c1 >= 0xA0) return falhar(tipo_erro::substituto, 1 + presentes);
    if (c == 0xF4 && c1 >= 0x90) return falhar(tipo_erro::acima_de_10ffff, 1 + presentes);
    if (presentes < tamanho - 1) return falhar(tipo_erro::sequencia_cortada, 1 + presentes);

    for (std::size_t k = 0; k < tamanho; ++k) d[j + k] = d[i + k];
    i += tamanho;
    j += tamanho;
  }
  return {j, std::nullopt};
}

posicao posicao_apos(std::string_view prefixo) {
  const auto linhas = std::count(prefixo.begin(), prefixo.end(), '\n');
  const auto fim_linha = prefixo.rfind('\n');
  const std::string_view ultima =
      fim_linha == std::string_view::npos ? prefixo : prefixo.substr(fim_linha + 1);
  const auto caracteres = std::count_if(ultima.begin(), ultima.end(), [](char c) {
    return !continuacao(static_cast<unsigned char>(c));
  });
  return {static_cast<std::uint64_t>(linhas) + 1, static_cast<std::uint64_t>(caracteres) + 1};
}

}  // namespace utf8
