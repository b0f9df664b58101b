// Fora do Windows não há página de código ANSI configurada no sistema: o
// programa converte para windows-1252, a página ANSI do Windows em português,
// exatamente como o Windows a mapeia (inclusive 81 8D 8F 90 9D, que o Windows
// liga a U+0081 U+008D U+008F U+0090 U+009D).
#include <array>

#include "pagina_codigo.hpp"
#include "pagina_codigo_tabela.hpp"

namespace pagina_codigo {

namespace {

// Os bytes 80..9F e os caracteres que representam.
constexpr std::array<char16_t, 32> faixa_80_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr tabela tabela_1252 = [] {
  tabela t{};
  for (unsigned b = 1; b < 0x100; ++b) {
    t.byte_de[b < 0x80 || b >= 0xA0 ? b : faixa_80_9f[b - 0x80]] = static_cast<unsigned char>(b);
  }
  achar_iniciais_completas(t);
  return t;
}();

}  // namespace

unsigned numero_ansi() { return 1252; }

std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto) {
  return procurar_com_tabela(tabela_1252, texto);
}

void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever) {
  codificar_com_tabela(tabela_1252, texto, escrever);
}

}  // namespace pagina_codigo
