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
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "sistema/windows/pagina_codigo.hpp"
#include "tamanhos.hpp"
#include "texto/codificador.hpp"
#include "texto/palavra.hpp"
#include "texto/utf16.hpp"
#include "texto/utf8.hpp"
#include "texto/windows/tabelas_do_sistema.hpp"

namespace pagina_codigo {

namespace {

// O texto passa ao Windows em trechos de UTF-16: a interface conta em int, e
// um arquivo de mais de 2 GiB não caberia numa chamada só.
constexpr std::size_t unidades_trecho = tamanhos::unidades_utf16;

// Nenhuma página de código ANSI gasta mais de quatro bytes por unidade UTF-16.
constexpr std::size_t bytes_trecho = 4 * unidades_trecho;

struct trecho_utf16 {
  std::size_t bytes;     // quanto do texto UTF-8 foi consumido
  std::size_t unidades;  // quantas unidades UTF-16 foram escritas
};

// Passa o começo do texto (UTF-8 válido) para UTF-16 até encher `destino`,
// com um CR antes de cada LF se `com_cr`. O corte cai sempre entre dois
// caracteres: um par substituto, ou um CR LF, nunca fica dividido entre dois
// trechos.
trecho_utf16 para_utf16(std::string_view texto, bool com_cr, wchar_t* destino) {
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* p = inicio;
  const auto* fim = inicio + texto.size();
  std::size_t k = 0;
  // Cada volta escreve no máximo oito unidades.
  while (p < fim && k + 8 <= unidades_trecho) {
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

// Codifica as unidades na página de código; uma recusa do sistema é uma
// exceção.
sistema::resultado_para_ansi para_ansi(unsigned pagina, const wchar_t* unidades, std::size_t n,
                                       char* destino, std::size_t capacidade) {
  const sistema::resultado_para_ansi r =
      sistema::para_ansi(pagina, unidades, n, destino, capacidade);
  if (r.erro) {
    throw std::system_error(r.erro,
                            "WideCharToMultiByte na página de código " + std::to_string(pagina));
  }
  return r;
}

// A página codificada pelo próprio Windows, trecho a trecho por UTF-16, com
// as áreas dos trechos da execução.
class pelo_windows final : public conversor_do_sistema {
 public:
  explicit pelo_windows(unsigned pagina) : pagina_(pagina) {}

  std::optional<sem_equivalente> procurar(std::string_view texto) const override {
    if (sistema::tem_todo_o_unicode(pagina_)) return std::nullopt;
    std::size_t feito = 0;
    while (feito < texto.size()) {
      const std::string_view resto = texto.substr(feito);
      const trecho_utf16 t = para_utf16(resto, false, largo_.data());
      const auto r = para_ansi(pagina_, largo_.data(), t.unidades, bytes_.data(), bytes_.size());
      if (r.usou_padrao) {
        if (auto s = primeiro_sem_equivalente(resto.substr(0, t.bytes), feito)) return s;
      }
      feito += t.bytes;
    }
    return std::nullopt;
  }

  std::size_t codificar(std::string_view texto, unsigned char* saida,
                        std::size_t capacidade) const override {
    std::size_t feito = 0;
    std::size_t k = 0;
    while (feito < texto.size()) {
      const trecho_utf16 t = para_utf16(texto.substr(feito), true, largo_.data());
      const auto r = para_ansi(pagina_, largo_.data(), t.unidades,
                               reinterpret_cast<char*>(saida + k), capacidade - k);
      // A procura já passou por este texto; se ainda assim o Windows pôs um
      // caractere padrão, nada deste pedaço vai ao arquivo.
      if (r.usou_padrao) {
        throw std::logic_error("caractere sem equivalente na página de código " +
                               std::to_string(pagina_) + " depois de conferido o texto");
      }
      k += r.bytes;
      feito += t.bytes;
    }
    return k;
  }

 private:
  // Dentro de um trecho em que algum caractere não tem equivalente, o
  // primeiro deles, conferido um a um.
  std::optional<sem_equivalente> primeiro_sem_equivalente(std::string_view trecho,
                                                          std::size_t deslocamento) const {
    const auto* inicio = reinterpret_cast<const unsigned char*>(trecho.data());
    const auto* p = inicio;
    const auto* fim = inicio + trecho.size();
    while (p < fim) {
      const auto* caractere = p;
      const char32_t cp = utf8::ler_ponto_codigo(p);
      wchar_t largo[2];
      const std::size_t n = utf16::escrever(cp, largo);
      char bytes[8];
      if (para_ansi(pagina_, largo, n, bytes, sizeof bytes).usou_padrao) {
        return sem_equivalente{deslocamento + static_cast<std::size_t>(caractere - inicio), cp};
      }
    }
    return std::nullopt;
  }

  unsigned pagina_;
  mutable std::vector<wchar_t> largo_ = std::vector<wchar_t>(unidades_trecho);
  mutable std::vector<char> bytes_ = std::vector<char>(bytes_trecho);
};

}  // namespace

codificador codificador_ansi(const implementacao::funcoes& laco) {
  const unsigned pagina = sistema::pagina_ansi();
  if (pagina == 65001) return codificador(pagina, codificador::copia_utf8{}, laco);
  if (auto t = tabela_do_sistema(pagina)) {
    return codificador(pagina, codificador::um_byte{std::move(t)}, laco);
  }
  if (auto t = tabela_dois_bytes_do_sistema(pagina)) {
    return codificador(pagina, codificador::dois_bytes{std::move(t)}, laco);
  }
  return codificador(pagina, codificador::pelo_sistema{std::make_shared<pelo_windows>(pagina)},
                     laco);
}

}  // namespace pagina_codigo
