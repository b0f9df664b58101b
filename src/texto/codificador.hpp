// O codificador da página de código ANSI: um valor escolhido uma vez na
// partida, que leva a página, a forma de codificar nela e a implementação
// dos laços em blocos. Quem chama é dono da área de saída; cada conversão
// devolve quanto leu, quanto gravou e o primeiro erro de UTF-8 ou o primeiro
// caractere sem equivalente.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/tabela_dois_bytes.hpp"
#include "texto/tabela_um_byte.hpp"
#include "texto/utf8.hpp"

namespace pagina_codigo {

// Uma página que só o próprio sistema sabe codificar (no Windows, as que não
// são de um nem de dois bytes, como a 54936).
class conversor_do_sistema {
 public:
  virtual ~conversor_do_sistema() = default;
  // Como procurar_com_tabela.
  virtual std::optional<sem_equivalente> procurar(std::string_view texto) const = 0;
  // Como codificar_com_tabela, em saida[0, capacidade).
  virtual std::size_t codificar(std::string_view texto, unsigned char* saida,
                                std::size_t capacidade) const = 0;
};

class codificador {
 public:
  // As formas de codificar: pela tabela de um byte, pela de dois bytes, como
  // a cópia com CR LF de UTF-8 como página ANSI (65001), e pelo sistema.
  struct um_byte {
    std::shared_ptr<const tabela> t;
  };
  struct dois_bytes {
    std::shared_ptr<const tabela_dois_bytes> t;
  };
  struct copia_utf8 {};
  struct pelo_sistema {
    std::shared_ptr<const conversor_do_sistema> c;
  };
  using forma = std::variant<um_byte, dois_bytes, copia_utf8, pelo_sistema>;

  // `f` é uma das formas, e a variante nasce dela no lugar.
  template <class Forma>
  codificador(unsigned pagina, Forma f, const implementacao::funcoes& laco)
      : pagina_(pagina), forma_(std::in_place_type<Forma>, std::move(f)), laco_(&laco) {}

  unsigned pagina() const { return pagina_; }
  const implementacao::funcoes& laco() const { return *laco_; }

  // Decodifica no lugar dados[0, n), um pedaço que acaba entre dois
  // caracteres e nunca entre CR e LF, confere-o e, sem falha, grava os bytes
  // dele na saída da área, que tem area_conversao::capacidade_para(n) bytes.
  // Numa falha nada é gravado, e dados fica decodificado até onde vale (os
  // deslocamentos contam do começo do pedaço).
  [[nodiscard]] conversao converter(char* dados, std::size_t n, const area_conversao& area) const;

  // Só a decodificação e a procura, sem codificar.
  [[nodiscard]] texto_conferido decodificar_e_procurar(char* dados, std::size_t n) const;

  // Só a decodificação: o texto depois do primeiro caractere sem
  // equivalente, que ainda pode ter um erro de UTF-8.
  [[nodiscard]] utf8::resultado_decodificacao decodificar(char* dados, std::size_t n) const {
    return utf8::decodificar_no_lugar(*laco_, dados, n);
  }

  // O primeiro caractere sem equivalente num texto já decodificado.
  [[nodiscard]] std::optional<sem_equivalente> procurar(std::string_view texto) const;

  // Se a página tem um equivalente exato do caractere.
  [[nodiscard]] bool tem(char32_t caractere) const;

  // Uma troca que a página tem para um caractere sem equivalente, só para
  // sugerir a quem escreveu o texto, nunca aplicada: no Windows, a conversão
  // aproximada do próprio sistema; fora dele, a base da decomposição do
  // Unicode (ā dá a). Em UTF-8; vazia se não há (uma implementação por
  // sistema, em texto/posix/ e texto/windows/).
  [[nodiscard]] std::string troca_sugerida(char32_t caractere) const;

  // Codifica um texto já conferido, cada LF como CR LF, na saída da área,
  // com capacidade_para(texto.size()) bytes; devolve quantos gravou.
  [[nodiscard]] std::size_t codificar(std::string_view texto, const area_conversao& area) const;

 private:
  unsigned pagina_;
  forma forma_;
  const implementacao::funcoes* laco_;
};

// O codificador da página ANSI do sistema, com os laços `laco`: fora do
// Windows a windows-1252; no Windows a página de GetACP, pela tabela que o
// próprio sistema dá a ela (uma implementação por sistema, em
// texto/posix/ e texto/windows/).
codificador codificador_ansi(const implementacao::funcoes& laco);

}  // namespace pagina_codigo
