// Fora do Windows não há página de código ANSI configurada no sistema: o
// programa converte para windows-1252 (windows_1252.hpp).
#include "texto/pagina_codigo.hpp"
#include "texto/codificacao_um_byte.hpp"
#include "texto/windows_1252.hpp"

namespace pagina_codigo {

namespace {

// Built at compile time, so the conversions below share one constant table with no start-up cost.
constexpr tabela tabela_1252 = [] {
  tabela t{};
  // Byte 0 is skipped, so no entry is written for it.
  for (unsigned b = 1; b < 0x100; ++b) {
    // Inverts the byte-to-character table: byte 0x80 is U+20AC in windows-1252, so byte_de[0x20AC]
    // becomes 0x80.
    t.byte_de[windows_1252::caractere[b]] = static_cast<unsigned char>(b);
  }
  // Called after the loop, so it receives byte_de already filled.
  preparar_atalhos(t);
  return t;
}();

}  // namespace

// Must keep matching tabela_1252, which the four functions below use.
unsigned numero_ansi() { return 1252; }

std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto) {
  return procurar_com_tabela(tabela_1252, texto);
}

texto_conferido decodificar_e_procurar(char* dados, std::size_t n) {
  return decodificar_e_procurar_com_tabela(tabela_1252, dados, n);
}

texto_conferido converter_pedaco(char* dados, std::size_t n,
                                 const std::function<void(std::string_view)>& escrever) {
  return converter_pedaco_com_tabela(tabela_1252, dados, n, escrever);
}

void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever) {
  codificar_com_tabela(tabela_1252, texto, escrever);
}

}  // namespace pagina_codigo
