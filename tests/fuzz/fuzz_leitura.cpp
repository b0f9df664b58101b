// Alvo de fuzzing da leitura, com cada implementação dos laços em blocos que
// o processador tem: o decodificador aceita exatamente o UTF-8 válido e dá
// exatamente os seus pontos de código, com os fins de linha trocados por LF;
// quando recusa, aponta o primeiro byte inválido, com o tipo certo, e deixa
// o resto da entrada como estava. E cada implementação vetorial dá os mesmos
// bytes e o mesmo erro, na mesma posição, que a portátil. A decodificação
// com a procura numa passagem dá os mesmos bytes e o mesmo erro e, sem erro,
// o mesmo primeiro caractere sem equivalente que a procura no texto
// decodificado, com cada implementação; e a conversão de um pedaço numa
// passagem só dá o mesmo que as duas passagens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "../conversao_de_teste.hpp"
#include "exigir.hpp"
#include "referencia.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/utf8.hpp"

namespace {

struct decodificacao {
  std::string bytes;  // o pedaço inteiro depois da decodificação
  utf8::resultado_decodificacao r;
};

decodificacao decodificar(const implementacao::funcoes& laco, std::string_view entrada) {
  decodificacao d{std::string(entrada), {}};
  d.r = utf8::decodificar_no_lugar(laco, d.bytes.data(), d.bytes.size());
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view entrada(reinterpret_cast<const char*>(dados), n);
  const referencia::decodificado esperado = referencia::decodificar(entrada);

  const auto& implementacoes = implementacao::disponiveis();
  const decodificacao portatil = decodificar(*implementacoes.front(), entrada);

  for (const implementacao::funcoes* f : implementacoes) {
    const pagina_codigo::codificador codificador = pagina_codigo::codificador_ansi(*f);
    const decodificacao d = decodificar(*f, entrada);
    const auto& r = d.r;

    exigir(r.erro.has_value() == esperado.falha.has_value());
    std::size_t fim_valido = n;
    if (r.erro) {
      exigir(r.erro->deslocamento == esperado.falha->deslocamento);
      exigir(r.erro->tipo == esperado.falha->tipo);
      exigir(r.erro->comprimento >= 1 && r.erro->deslocamento + r.erro->comprimento <= n);
      fim_valido = r.erro->deslocamento;
      exigir(std::memcmp(d.bytes.data() + fim_valido, entrada.data() + fim_valido,
                         n - fim_valido) == 0);
      exigir(r.erro->comprimento == portatil.r.erro->comprimento);
    }

    // O texto normalizado (todo, ou o trecho antes do erro) é UTF-8 válido
    // com os mesmos pontos de código da entrada, e nenhum CR; e é o mesmo da
    // portátil, byte a byte.
    exigir(r.tamanho <= fim_valido);
    const referencia::decodificado saida = referencia::decodificar({d.bytes.data(), r.tamanho});
    exigir(!saida.falha.has_value());
    exigir(saida.pontos == referencia::normalizar(esperado.pontos));
    exigir(r.tamanho == portatil.r.tamanho);
    exigir(d.bytes.compare(0, r.tamanho, portatil.bytes, 0, r.tamanho) == 0);

    std::string junto(entrada);
    const auto c = codificador.decodificar_e_procurar(junto.data(), junto.size());
    exigir(c.decodificacao.tamanho == r.tamanho);
    exigir(junto.compare(0, r.tamanho, d.bytes, 0, r.tamanho) == 0);
    exigir(junto.compare(fim_valido, n - fim_valido, d.bytes, fim_valido, n - fim_valido) == 0);
    exigir(c.decodificacao.erro.has_value() == r.erro.has_value());
    if (r.erro) {
      exigir(c.decodificacao.erro->deslocamento == r.erro->deslocamento);
      exigir(c.decodificacao.erro->tipo == r.erro->tipo);
      exigir(c.decodificacao.erro->comprimento == r.erro->comprimento);
      exigir(!c.faltante.has_value());
    } else {
      const auto faltante = codificador.procurar({d.bytes.data(), r.tamanho});
      exigir(c.faltante.has_value() == faltante.has_value());
      if (faltante) {
        exigir(c.faltante->deslocamento == faltante->deslocamento);
        exigir(c.faltante->ponto_codigo == faltante->ponto_codigo);
      }
    }

    // A conversão do pedaço numa passagem: o mesmo resultado e, sem falha,
    // os bytes da codificação do texto decodificado; numa falha, nada sai,
    // e o pedaço fica decodificado como pela passagem de antes.
    std::string direto(entrada);
    std::string saida_direta;
    const auto cv = converter(codificador, direto, saida_direta);
    exigir(cv.decodificacao.tamanho == c.decodificacao.tamanho);
    exigir(cv.decodificacao.erro.has_value() == c.decodificacao.erro.has_value());
    if (c.decodificacao.erro) {
      exigir(cv.decodificacao.erro->deslocamento == c.decodificacao.erro->deslocamento);
      exigir(cv.decodificacao.erro->tipo == c.decodificacao.erro->tipo);
      exigir(cv.decodificacao.erro->comprimento == c.decodificacao.erro->comprimento);
    }
    exigir(cv.faltante.has_value() == c.faltante.has_value());
    if (c.faltante) {
      exigir(cv.faltante->deslocamento == c.faltante->deslocamento);
      exigir(cv.faltante->ponto_codigo == c.faltante->ponto_codigo);
    }
    std::string saida_esperada;
    if (!c.decodificacao.erro && !c.faltante) {
      saida_esperada = codificar(codificador, {junto.data(), c.decodificacao.tamanho});
    } else {
      exigir(direto.compare(0, r.tamanho, junto, 0, r.tamanho) == 0);
    }
    exigir(saida_direta == saida_esperada);
  }
  return 0;
}
