// Alvo de fuzzing da leitura: o decodificador aceita exatamente o UTF-8 válido
// e dá exatamente os seus pontos de código, com os fins de linha trocados por
// LF; quando recusa, aponta o primeiro byte inválido, com o tipo certo, e
// deixa o resto da entrada como estava.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "referencia.hpp"
#include "utf8.hpp"

namespace {

void exigir(bool condicao) {
  if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view entrada(reinterpret_cast<const char*>(dados), n);
  const referencia::decodificado esperado = referencia::decodificar(entrada);

  std::string lugar(entrada);
  const auto r = utf8::decodificar_no_lugar(lugar.data(), lugar.size());

  exigir(r.erro.has_value() == esperado.falha.has_value());
  std::size_t fim_valido = n;
  if (r.erro) {
    exigir(r.erro->deslocamento == esperado.falha->deslocamento);
    exigir(r.erro->tipo == esperado.falha->tipo);
    exigir(r.erro->comprimento >= 1 && r.erro->deslocamento + r.erro->comprimento <= n);
    fim_valido = r.erro->deslocamento;
    exigir(std::memcmp(lugar.data() + fim_valido, entrada.data() + fim_valido, n - fim_valido) ==
           0);
  }

  // O texto normalizado (todo, ou o trecho antes do erro) é UTF-8 válido com
  // os mesmos pontos de código da entrada, e nenhum CR.
  exigir(r.tamanho <= fim_valido);
  const referencia::decodificado saida = referencia::decodificar({lugar.data(), r.tamanho});
  exigir(!saida.falha.has_value());
  exigir(saida.pontos == referencia::normalizar(esperado.pontos));
  return 0;
}
