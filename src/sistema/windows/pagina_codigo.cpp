// No Windows a página de código ANSI é a do sistema (GetACP), lida a cada
// execução. Numa página de um ou de dois bytes (932, 936, 949, 950), a
// tabela de codificação é tirada do próprio Windows uma vez, na partida, e a
// procura e a codificação são as de texto/, as mesmas testadas no Linux: a
// mesma rigidez do sistema, sem passar cada caractere por UTF-16. Em UTF-8
// (65001) a codificação é uma cópia com CR LF. Numa outra página quem
// codifica é o próprio Windows: WideCharToMultiByte com WC_NO_BEST_FIT_CHARS,
// que troca pelo caractere padrão tudo o que não tem equivalente exato e
// avisa disso em lpUsedDefaultChar. O programa nunca deixa esse caractere
// padrão chegar ao arquivo: avisado, ele procura o caractere culpado e falha.
#include "sistema/windows/pagina_codigo.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tamanhos.hpp"
#include "texto/codificacao_dois_bytes.hpp"
#include "texto/codificacao_um_byte.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/palavra.hpp"
#include "texto/utf16.hpp"
#include "texto/utf8.hpp"

namespace pagina_codigo {

namespace {

// O texto passa ao Windows em blocos de UTF-16: a interface conta em int, e
// um arquivo de mais de 2 GiB não caberia numa chamada só.
constexpr std::size_t unidades_bloco = tamanhos::unidades_utf16;

// Nenhuma página de código ANSI gasta mais de quatro bytes por unidade UTF-16.
constexpr std::size_t bytes_bloco = 4 * unidades_bloco;

// Páginas de código que têm todos os caracteres do Unicode. Nelas o Windows
// recusa WC_NO_BEST_FIT_CHARS e lpUsedDefaultChar (ERROR_INVALID_PARAMETER),
// e nem precisa deles: não há caractere sem equivalente.
bool tem_todo_o_unicode(UINT pagina) { return pagina == CP_UTF8 || pagina == 54936; }

struct trecho_utf16 {
  std::size_t bytes;     // quanto do texto UTF-8 foi consumido
  std::size_t unidades;  // quantas unidades UTF-16 foram escritas
};

// Passa o começo do texto (UTF-8 válido) para UTF-16 até encher `destino`,
// com um CR antes de cada LF se `com_cr`. O corte cai sempre entre dois
// caracteres: um par substituto, ou um CR LF, nunca fica dividido entre dois
// blocos.
trecho_utf16 para_utf16(std::string_view texto, bool com_cr, wchar_t* destino) {
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* p = inicio;
  const auto* fim = inicio + texto.size();
  std::size_t k = 0;
  // Cada volta escreve no máximo oito unidades.
  while (p < fim && k + 8 <= unidades_bloco) {
    if (fim - p >= 8) {
      const std::uint64_t w = palavra::carregar(p);
      const std::uint64_t parar =
          com_cr ? palavra::nao_ascii_ou_igual(w, '\n') : (w & palavra::repetir(0x80));
      if (parar == 0) {
        for (int i = 0; i < 8; ++i) destino[k++] = p[i];
        p += 8;
        continue;
      }
    }
    const char32_t cp = utf8::ler_ponto_codigo(p);
    if (cp == U'\n' && com_cr) destino[k++] = L'\r';
    k += utf16::escrever(cp, destino + k);
  }
  return {static_cast<std::size_t>(p - inicio), k};
}

// Codifica as unidades na página de código; diz em `usou_padrao` se algum
// caractere teria de sair como o caractere padrão.
std::size_t para_ansi(UINT pagina, const wchar_t* unidades, std::size_t n, char* destino,
                      std::size_t capacidade, bool& usou_padrao) {
  usou_padrao = false;
  if (n == 0) return 0;
  BOOL usado = FALSE;
  const bool tudo = tem_todo_o_unicode(pagina);
  const int r =
      WideCharToMultiByte(pagina, tudo ? 0 : WC_NO_BEST_FIT_CHARS, unidades, static_cast<int>(n),
                          destino, static_cast<int>(capacidade), nullptr, tudo ? nullptr : &usado);
  if (r == 0) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "WideCharToMultiByte na página de código " + std::to_string(pagina));
  }
  usou_padrao = usado != FALSE;
  return static_cast<std::size_t>(r);
}

struct blocos {
  std::vector<wchar_t> largo = std::vector<wchar_t>(unidades_bloco);
  std::vector<char> bytes = std::vector<char>(bytes_bloco);
};

// Um só par de blocos para o processo todo, como na codificação própria.
blocos& blocos_do_processo() {
  static blocos b;
  return b;
}

// Dentro de um trecho em que algum caractere não tem equivalente, o primeiro
// deles, conferido um a um.
std::optional<sem_equivalente> primeiro_sem_equivalente(UINT pagina, std::string_view trecho,
                                                        std::size_t deslocamento) {
  const auto* inicio = reinterpret_cast<const unsigned char*>(trecho.data());
  const auto* p = inicio;
  const auto* fim = inicio + trecho.size();
  while (p < fim) {
    const auto* caractere = p;
    const char32_t cp = utf8::ler_ponto_codigo(p);
    wchar_t largo[2];
    const std::size_t n = utf16::escrever(cp, largo);
    char bytes[8];
    bool usou_padrao = false;
    para_ansi(pagina, largo, n, bytes, sizeof bytes, usou_padrao);
    if (usou_padrao) {
      return sem_equivalente{deslocamento + static_cast<std::size_t>(caractere - inicio), cp};
    }
  }
  return std::nullopt;
}

// Como a página ANSI se codifica, decidido na primeira vez: pela tabela de
// um byte, pela de dois bytes, como cópia (UTF-8) ou, sem nenhum deles, pelo
// próprio sistema.
struct codificacao_ansi {
  std::unique_ptr<tabela> um_byte;
  std::unique_ptr<tabela_dois_bytes> dois_bytes;
  bool copia = false;
};

const codificacao_ansi& ansi() {
  static const codificacao_ansi c = [] {
    codificacao_ansi r;
    const UINT pagina = GetACP();
    r.copia = pagina == CP_UTF8;
    if (!r.copia) r.um_byte = tabela_do_sistema(pagina);
    if (!r.copia && !r.um_byte) r.dois_bytes = tabela_dois_bytes_do_sistema(pagina);
    return r;
  }();
  return c;
}

}  // namespace

std::unique_ptr<tabela> tabela_do_sistema(unsigned pagina) {
  CPINFO info;
  if (tem_todo_o_unicode(pagina) || !GetCPInfo(pagina, &info) || info.MaxCharSize != 1) {
    return nullptr;
  }
  auto t = std::make_unique<tabela>();
  for (unsigned b = 0; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t caractere = 0;
    if (MultiByteToWideChar(pagina, 0, &byte, 1, &caractere, 1) != 1) continue;
    char volta[8];
    BOOL usado = FALSE;
    const int r = WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, &caractere, 1, volta,
                                      sizeof volta, nullptr, &usado);
    const bool exato = r == 1 && !usado && static_cast<unsigned char>(volta[0]) == b;
    // Os laços em blocos copiam o ASCII como ele é.
    if (b < 0x80 && (!exato || caractere != b)) return nullptr;
    if (exato && b >= 0x80) t->byte_de[caractere] = static_cast<unsigned char>(b);
  }
  preparar_atalhos(*t);
  return t;
}

std::unique_ptr<tabela_dois_bytes> tabela_dois_bytes_do_sistema(unsigned pagina) {
  CPINFO info;
  if (tem_todo_o_unicode(pagina) || !GetCPInfo(pagina, &info) || info.MaxCharSize != 2) {
    return nullptr;
  }
  bool inicial[256] = {};
  for (int k = 0; k + 1 < MAX_LEADBYTES && info.LeadByte[k] != 0; k += 2) {
    for (unsigned b = info.LeadByte[k]; b <= info.LeadByte[k + 1]; ++b) inicial[b] = true;
  }
  return construir_tabela_dois_bytes(
      inicial,
      [pagina](const unsigned char* bytes, std::size_t n) -> std::optional<char16_t> {
        wchar_t largo[2];
        if (MultiByteToWideChar(pagina, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                static_cast<int>(n), largo, 2) != 1) {
          return std::nullopt;
        }
        return static_cast<char16_t>(largo[0]);
      },
      [pagina](char16_t c, unsigned char* bytes) -> std::size_t {
        const wchar_t largo = static_cast<wchar_t>(c);
        BOOL usado = FALSE;
        const int r = WideCharToMultiByte(pagina, WC_NO_BEST_FIT_CHARS, &largo, 1,
                                          reinterpret_cast<char*>(bytes), 4, nullptr, &usado);
        return r > 0 && !usado ? static_cast<std::size_t>(r) : 0;
      });
}

unsigned numero_ansi() { return GetACP(); }

std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto) {
  const codificacao_ansi& a = ansi();
  if (a.um_byte) return procurar_com_tabela(*a.um_byte, texto);
  if (a.dois_bytes) return procurar_com_tabela_dois_bytes(*a.dois_bytes, texto);
  const UINT pagina = GetACP();
  if (tem_todo_o_unicode(pagina)) return std::nullopt;
  blocos& b = blocos_do_processo();
  std::size_t feito = 0;
  while (feito < texto.size()) {
    const std::string_view resto = texto.substr(feito);
    const trecho_utf16 t = para_utf16(resto, false, b.largo.data());
    bool usou_padrao = false;
    para_ansi(pagina, b.largo.data(), t.unidades, b.bytes.data(), b.bytes.size(), usou_padrao);
    if (usou_padrao) {
      if (auto r = primeiro_sem_equivalente(pagina, resto.substr(0, t.bytes), feito)) return r;
    }
    feito += t.bytes;
  }
  return std::nullopt;
}

texto_conferido decodificar_e_procurar(char* dados, std::size_t n) {
  const codificacao_ansi& a = ansi();
  if (a.um_byte) return decodificar_e_procurar_com_tabela(*a.um_byte, dados, n);
  if (a.dois_bytes) return decodificar_e_procurar_com_tabela_dois_bytes(*a.dois_bytes, dados, n);
  texto_conferido r{utf8::decodificar_no_lugar(dados, n), std::nullopt};
  if (!r.decodificacao.erro)
    r.faltante = procurar_sem_equivalente({dados, r.decodificacao.tamanho});
  return r;
}

texto_conferido converter_pedaco(char* dados, std::size_t n,
                                 const std::function<void(std::string_view)>& escrever) {
  const codificacao_ansi& a = ansi();
  if (a.um_byte) return converter_pedaco_com_tabela(*a.um_byte, dados, n, escrever);
  if (a.dois_bytes)
    return converter_pedaco_com_tabela_dois_bytes(*a.dois_bytes, dados, n, escrever);
  const texto_conferido c = decodificar_e_procurar(dados, n);
  if (!c.decodificacao.erro && !c.faltante) codificar({dados, c.decodificacao.tamanho}, escrever);
  return c;
}

void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever) {
  const codificacao_ansi& a = ansi();
  if (a.um_byte) return codificar_com_tabela(*a.um_byte, texto, escrever);
  if (a.dois_bytes) return codificar_com_tabela_dois_bytes(*a.dois_bytes, texto, escrever);
  if (a.copia) return copiar_com_crlf(texto, escrever);
  const UINT pagina = GetACP();
  blocos& b = blocos_do_processo();
  std::size_t feito = 0;
  while (feito < texto.size()) {
    const trecho_utf16 t = para_utf16(texto.substr(feito), true, b.largo.data());
    bool usou_padrao = false;
    const std::size_t n =
        para_ansi(pagina, b.largo.data(), t.unidades, b.bytes.data(), b.bytes.size(), usou_padrao);
    // procurar_sem_equivalente já passou por este texto; se ainda assim o
    // Windows pôs um caractere padrão, nada deste bloco vai ao arquivo.
    if (usou_padrao) {
      throw std::logic_error("caractere sem equivalente na página de código " +
                             std::to_string(pagina) + " depois de conferido o texto");
    }
    escrever({b.bytes.data(), n});
    feito += t.bytes;
  }
}

}  // namespace pagina_codigo
