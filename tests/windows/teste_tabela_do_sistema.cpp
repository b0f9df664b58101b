// Roda sob o Windows (aqui, sob o Wine): a tabela que o programa constrói na
// partida para uma página de código de um byte é exatamente o veredito do
// próprio sistema. Para cada caractere do plano básico, WideCharToMultiByte
// com WC_NO_BEST_FIT_CHARS diz se ele tem equivalente exato e qual é o byte;
// a tabela tem de dizer o mesmo. E um texto com todos os caracteres que têm
// equivalente, codificado por cada implementação dos laços em blocos, dá os
// mesmos bytes que o sistema dá ao mesmo texto em UTF-16 com CR LF.
//
// Páginas: 1252 (português e línguas da Europa ocidental), 1251 (cirílico) e
// 1253 (grego, com bytes sem caractere); e as de dois bytes, 932 (japonês),
// 936 (chinês simplificado), 949 (coreano) e 950 (chinês tradicional), em que
// o veredito do sistema é o mesmo WideCharToMultiByte com a sequência dada
// decodificada de volta no mesmo caractere por MultiByteToWideChar.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../conversao_de_teste.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"
#include "texto/windows/tabelas_do_sistema.hpp"

namespace {

int falhas = 0;

void falhou(unsigned pagina, const std::string& o_que) {
  ++falhas;
  std::printf("FALHA na página %u: %s\n", pagina, o_que.c_str());
}

std::string hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

std::string em_utf8(unsigned cp) {
  std::string r;
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return r;
}

// O veredito do sistema para um caractere: o byte, ou -1.
int byte_do_sistema(unsigned pagina, wchar_t c) {
  char bytes[8];
  BOOL usado = FALSE;
  const int r = WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes,
                                    nullptr, &usado);
  return r == 1 && !usado ? static_cast<unsigned char>(bytes[0]) : -1;
}

void conferir(unsigned pagina) {
  const auto t = pagina_codigo::tabela_do_sistema(pagina);
  if (!t) return falhou(pagina, "nenhuma tabela construída");

  std::string texto;   // UTF-8, cada caractere com equivalente
  std::wstring largo;  // o mesmo em UTF-16, com CR LF
  int com_equivalente = 0;
  for (unsigned c = 0; c < 0x10000; ++c) {
    const int sistema = byte_do_sistema(pagina, static_cast<wchar_t>(c));
    const int tabela = c < 0x80 ? static_cast<int>(c) : t->byte_de[c] != 0 ? t->byte_de[c] : -1;
    if (sistema != tabela) {
      falhou(pagina, "U+" + hex(c) + ": o sistema dá " + std::to_string(sistema) + ", a tabela " +
                         std::to_string(tabela));
    }
    if (sistema < 0 || (c >= 0xD800 && c <= 0xDFFF) || c == '\r') continue;
    ++com_equivalente;
    texto += em_utf8(c);
    if (c == '\n') largo += L'\r';
    largo += static_cast<wchar_t>(c);
  }
  // O mesmo texto várias vezes, deslocado, para que cada caractere caia em
  // posições diferentes dos blocos.
  std::string textos;
  std::wstring largos;
  for (int k = 0; k < 67; ++k) {
    textos += std::string(k, 'a') + texto + "\n";
    largos += std::wstring(k, L'a') + largo + L"\r\n";
  }
  std::string esperado(largos.size() * 2, '\0');
  esperado.resize(WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, largos.data(),
                                      static_cast<int>(largos.size()), esperado.data(),
                                      static_cast<int>(esperado.size()), nullptr, nullptr));

  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    const pagina_codigo::codificador codificador = com_tabela(*t, *f);
    const std::string quem = std::string(" (") + f->nome + ")";
    if (codificador.procurar(textos)) {
      falhou(pagina, "caractere sem equivalente num texto que só os tem" + quem);
    }
    if (codificar(codificador, textos) != esperado) {
      falhou(pagina, "bytes diferentes dos do sistema" + quem);
    }
    // Um caractere sem equivalente depois de tudo: achado no lugar certo.
    const auto r = codificador.procurar(textos + "\xEF\xBF\xBF" + texto);
    if (!r || r->deslocamento != textos.size() || r->ponto_codigo != 0xFFFF) {
      falhou(pagina, "U+FFFF não achado depois do texto" + quem);
    }
  }
  std::printf("página %u: %d caracteres com equivalente, tabela igual ao sistema%s\n", pagina,
              com_equivalente, falhas == 0 ? "" : " (COM FALHAS)");
}

// O veredito do sistema numa página de dois bytes: a sequência, ou vazio.
// `aproximados` conta os caracteres que o sistema codifica sem o caractere
// padrão mas cuja sequência volta como outro caractere.
std::string bytes_do_sistema(unsigned pagina, wchar_t c, int& aproximados) {
  char bytes[8];
  BOOL usado = FALSE;
  const int r = WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes,
                                    nullptr, &usado);
  if (r < 1 || r > 2 || usado) return {};
  wchar_t volta[2];
  if (MultiByteToWideChar(pagina, MB_ERR_INVALID_CHARS, bytes, r, volta, 2) != 1 || volta[0] != c) {
    ++aproximados;
    return {};
  }
  return std::string(bytes, static_cast<std::size_t>(r));
}

void conferir_dois_bytes(unsigned pagina) {
  const auto t = pagina_codigo::tabela_dois_bytes_do_sistema(pagina);
  if (!t) return falhou(pagina, "nenhuma tabela de dois bytes construída");

  std::string texto;
  std::wstring largo;
  int com_equivalente = 0;
  int aproximados = 0;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string sistema = bytes_do_sistema(pagina, static_cast<wchar_t>(c), aproximados);
    std::string tabela;
    if (c < 0x80) {
      tabela = std::string(1, static_cast<char>(c));
    } else if (const unsigned v = t->bytes_de[c]; v != 0) {
      tabela += static_cast<char>(v & 0xFF);
      if (v > 0xFF) tabela += static_cast<char>(v >> 8);
    }
    if (sistema != tabela) {
      falhou(pagina, "U+" + hex(c) + ": o sistema dá " + std::to_string(sistema.size()) +
                         " bytes, a tabela " + std::to_string(tabela.size()));
    }
    if (sistema.empty() || c == '\r') continue;
    ++com_equivalente;
    texto += em_utf8(c);
    if (c == '\n') largo += L'\r';
    largo += static_cast<wchar_t>(c);
  }
  std::string textos;
  std::wstring largos;
  for (int k = 0; k < 7; ++k) {
    textos += std::string(k * 11, 'a') + texto + "\n";
    largos += std::wstring(k * 11, L'a') + largo + L"\r\n";
  }
  std::string esperado(largos.size() * 2, '\0');
  esperado.resize(WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, largos.data(),
                                      static_cast<int>(largos.size()), esperado.data(),
                                      static_cast<int>(esperado.size()), nullptr, nullptr));

  for (const implementacao::funcoes* f : implementacao::disponiveis()) {
    const pagina_codigo::codificador codificador = com_tabela(*t, *f);
    const std::string quem = std::string(" (") + f->nome + ")";
    if (codificador.procurar(textos)) {
      falhou(pagina, "caractere sem equivalente num texto que só os tem" + quem);
    }
    if (codificar(codificador, textos) != esperado) {
      falhou(pagina, "bytes diferentes dos do sistema" + quem);
    }
    const auto r = codificador.procurar(textos + "\xEF\xBF\xBF" + texto);
    if (!r || r->deslocamento != textos.size() || r->ponto_codigo != 0xFFFF) {
      falhou(pagina, "U+FFFF não achado depois do texto" + quem);
    }
  }
  std::printf(
      "página %u: %d caracteres com equivalente (%d codificados pelo sistema sem o "
      "caractere padrão mas sem volta exata), tabela igual ao sistema%s\n",
      pagina, com_equivalente, aproximados, falhas == 0 ? "" : " (COM FALHAS)");
}

}  // namespace

int main() {
  std::printf("implementações:");
  for (const implementacao::funcoes* f : implementacao::disponiveis()) std::printf(" %s", f->nome);
  std::printf("\n");
  for (const unsigned pagina : {1252u, 1251u, 1253u}) conferir(pagina);
  for (const unsigned pagina : {932u, 936u, 949u, 950u}) conferir_dois_bytes(pagina);
  if (falhas != 0) std::printf("%d falhas\n", falhas);
  return falhas == 0 ? 0 : 1;
}
