/*
 * Gives a short Portuguese description for code points a reader could not recognise on screen, by
 * scanning a constant table of ranges. That table is separate from the one behind visivel, and the
 * two do not match: U+115F is invisible there but has no name here, while U+00A0 has a name here
 * and still counts as visible there.
 */
#include "mensagens/nomes_invisiveis.hpp"

namespace nomes {

namespace {

struct nomeado {
  // Both ends are inclusive, so a single code point has de equal to ate.
  char32_t de, ate;
  // Views a string literal, so the view handed to callers stays valid for the whole run.
  std::string_view nome;
};

// Os que aparecem em textos colados de páginas da web, de processadores de
// texto e de planilhas, e os de que se diz o que são mesmo sem um nome
// próprio. Em ordem, sem sobreposição.
constexpr nomeado nomeados[] = {
    {0x0000, 0x001F, "caractere de controle"},
    {0x007F, 0x007F, "caractere de controle (DEL)"},
    {0x0080, 0x009F, "caractere de controle C1"},
    {0x00A0, 0x00A0, "espaço sem quebra"},
    {0x00AD, 0x00AD, "hífen condicional"},
    {0x034F, 0x034F, "combinador de grafemas"},
    {0x061C, 0x061C, "marca de letra árabe"},
    {0x180E, 0x180E, "separador de vogal mongol"},
    {0x2000, 0x2008, "espaço tipográfico"},
    {0x2009, 0x2009, "espaço fino"},
    {0x200A, 0x200A, "espaço finíssimo"},
    {0x200B, 0x200B, "espaço de largura zero"},
    {0x200C, 0x200C, "não-juntor de largura zero"},
    {0x200D, 0x200D, "juntor de largura zero"},
    {0x200E, 0x200E, "marca da esquerda para a direita"},
    {0x200F, 0x200F, "marca da direita para a esquerda"},
    {0x2028, 0x2028, "separador de linha"},
    {0x2029, 0x2029, "separador de parágrafo"},
    {0x202A, 0x202A, "encaixe da esquerda para a direita"},
    {0x202B, 0x202B, "encaixe da direita para a esquerda"},
    {0x202C, 0x202C, "fim de formatação direcional"},
    {0x202D, 0x202D, "sobreposição da esquerda para a direita"},
    {0x202E, 0x202E, "sobreposição da direita para a esquerda"},
    {0x202F, 0x202F, "espaço estreito sem quebra"},
    {0x205F, 0x205F, "espaço matemático"},
    {0x2060, 0x2060, "juntor de palavra"},
    {0x2061, 0x2064, "operador invisível"},
    {0x2066, 0x2066, "isolamento da esquerda para a direita"},
    {0x2067, 0x2067, "isolamento da direita para a esquerda"},
    {0x2068, 0x2068, "isolamento pela primeira letra"},
    {0x2069, 0x2069, "fim de isolamento direcional"},
    {0x3000, 0x3000, "espaço ideográfico"},
    {0xE000, 0xF8FF, "caractere de uso privado"},
    {0xFE00, 0xFE0F, "seletor de variação"},
    {0xFEFF, 0xFEFF, "marca de ordem de bytes (BOM) ou espaço sem quebra de largura zero"},
    {0xFFF9, 0xFFFB, "anotação interlinear"},
    {0xE0001, 0xE007F, "marca de idioma"},
    {0xE0100, 0xE01EF, "seletor de variação"},
    {0xF0000, 0x10FFFF, "caractere de uso privado"},
};

}  // namespace

std::string_view nome_invisivel(char32_t cp) {
  for (const nomeado& n : nomeados) {
    // Stopping here relies on the table's ascending order; an entry added out of place could be
    // missed. U+2065 passes the 2061..2064 entry, then stops at 2066 without a name.
    if (cp < n.de) break;
    if (cp <= n.ate) return n.nome;
  }
  // An empty view means no name in the table, not that the character is visible.
  return {};
}

}  // namespace nomes
