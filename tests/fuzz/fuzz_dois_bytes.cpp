// Alvo de fuzzing da codificação de dois bytes, na página pequena escrita à
// mão dos testes (dois_bytes_sintetica.hpp), com cada implementação dos laços
// em blocos: a decodificação com a procura aceita exatamente o UTF-8 válido,
// dá o texto com os fins de linha trocados por LF e recusa no primeiro byte
// inválido, com o tipo certo, como a referência; sem erro, acha o primeiro
// caractere sem equivalente na página, no lugar certo, e a procura no texto
// decodificado acha o mesmo. O trecho antes dele sai codificado com os bytes
// de cada caractere, cada LF como CR LF; e a cópia de UTF-8 com CR LF dá o
// texto com cada LF como CR LF. A conversão de um pedaço numa passagem dá o
// mesmo que as duas, com cada implementação dos laços em blocos.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "../conversao_de_teste.hpp"
#include "../dois_bytes_sintetica.hpp"
#include "exigir.hpp"
#include "referencia.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/utf8.hpp"

namespace {

const pagina_codigo::tabela_dois_bytes& tabela() {
  static const auto t = sintetica::construir();
  return *t;
}

const std::map<char16_t, std::string>& bytes_de() {
  static const auto m = sintetica::esperados();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string bytes(reinterpret_cast<const char*>(dados), n);
  const referencia::decodificado esperado = referencia::decodificar(bytes);
  const std::vector<char32_t> pontos = referencia::normalizar(esperado.pontos);

  // O texto normalizado, o primeiro sem equivalente e a codificação do que
  // vem antes dele, pela página escrita à mão.
  std::string normalizado;
  std::string codificado;
  std::optional<pagina_codigo::sem_equivalente> faltante;
  for (const char32_t cp : pontos) {
    if (!faltante) {
      const auto b = bytes_de().find(static_cast<char16_t>(cp));
      if (cp == U'\n') {
        codificado += "\r\n";
      } else if (cp < 0x80) {
        codificado += static_cast<char>(cp);
      } else if (cp <= 0xFFFF && b != bytes_de().end()) {
        codificado += b->second;
      } else {
        faltante = pagina_codigo::sem_equivalente{normalizado.size(), cp};
      }
    }
    utf8::acrescentar(normalizado, cp);
  }

  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    const pagina_codigo::codificador codificador = com_tabela(tabela(), *f);
    // A conversão do pedaço numa passagem, com o laço em blocos desta
    // implementação: o mesmo resultado, e os bytes só sem falha.
    {
      std::string d = bytes;
      std::string saida;
      const auto r = converter(codificador, d, saida);
      exigir(r.decodificacao.erro.has_value() == esperado.falha.has_value());
      exigir(r.decodificacao.tamanho == normalizado.size());
      exigir(d.compare(0, normalizado.size(), normalizado) == 0 || (!esperado.falha && !faltante));
      if (esperado.falha) {
        exigir(r.decodificacao.erro->deslocamento == esperado.falha->deslocamento);
        exigir(r.decodificacao.erro->tipo == esperado.falha->tipo);
      } else {
        exigir(r.faltante.has_value() == faltante.has_value());
        if (faltante) exigir(r.faltante->deslocamento == faltante->deslocamento);
      }
      exigir(saida == (esperado.falha || faltante ? std::string() : codificado));
    }

    std::string d = bytes;
    const auto r = codificador.decodificar_e_procurar(d.data(), d.size());
    exigir(r.decodificacao.erro.has_value() == esperado.falha.has_value());
    exigir(r.decodificacao.tamanho == normalizado.size());
    exigir(d.compare(0, normalizado.size(), normalizado) == 0);
    if (esperado.falha) {
      exigir(r.decodificacao.erro->deslocamento == esperado.falha->deslocamento);
      exigir(r.decodificacao.erro->tipo == esperado.falha->tipo);
      exigir(d.compare(esperado.falha->deslocamento, std::string::npos, bytes,
                       esperado.falha->deslocamento) == 0);
      exigir(!r.faltante.has_value());
      continue;
    }
    exigir(r.faltante.has_value() == faltante.has_value());
    const auto p = codificador.procurar(normalizado);
    exigir(p.has_value() == faltante.has_value());
    if (faltante) {
      exigir(r.faltante->deslocamento == faltante->deslocamento);
      exigir(r.faltante->ponto_codigo == faltante->ponto_codigo);
      exigir(p->deslocamento == faltante->deslocamento &&
             p->ponto_codigo == faltante->ponto_codigo);
    }
    const std::string_view conferido =
        std::string_view(normalizado)
            .substr(0, faltante ? faltante->deslocamento : std::string::npos);
    exigir(codificar(codificador, conferido) == codificado);
  }

  const pagina_codigo::codificador utf8_como_ansi(65001, pagina_codigo::codificador::copia_utf8{},
                                                  *implementacao::disponiveis().front());
  const std::string copia = codificar(utf8_como_ansi, normalizado);
  std::string com_crlf;
  for (const char c : normalizado) com_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  exigir(copia == com_crlf);
  return 0;
}
