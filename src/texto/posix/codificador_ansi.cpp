// Fora do Windows não há página de código ANSI configurada no sistema: o
// programa converte para windows-1252 (windows_1252.hpp).
#include "texto/codificador.hpp"
#include "texto/windows_1252.hpp"

namespace pagina_codigo {

namespace {

constexpr tabela tabela_1252 = [] {
  tabela t{};
  for (unsigned b = 1; b < 0x100; ++b) {
    t.byte_de[windows_1252::caractere[b]] = static_cast<unsigned char>(b);
  }
  preparar_atalhos(t);
  return t;
}();

}  // namespace

codificador codificador_ansi(const implementacao::funcoes& laco) {
  // A tabela é uma constante do programa: ninguém a libera.
  return codificador(1252, codificador::um_byte{{std::shared_ptr<const tabela>(), &tabela_1252}},
                     laco);
}

}  // namespace pagina_codigo
