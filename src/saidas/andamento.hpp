// A linha passageira de um arquivo longo: num console ou terminal, depois de
// um segundo no mesmo arquivo, o nome dele e quanto dele já foi lido, numa
// linha reescrita no lugar algumas vezes por segundo, que some quando o
// arquivo acaba, antes de qualquer outra linha. A tela no fim é a mesma que
// sem ela; redirecionada a saída padrão, nada aparece, e nem o relógio é
// consultado.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace saidas {

// O texto da linha passageira e quantas colunas ele ocupa, contadas por
// cima: um caractere fora do ASCII conta como dois, a largura de um
// ideograma. Vazio se a tela é estreita demais até para um nome cortado.
struct linha_passageira {
  std::string texto;
  std::size_t colunas = 0;
};

// A linha do arquivo de nome `nome` (já na forma segura, nomes::mostrar) com
// `porcentagem` lida, numa tela de `colunas_tela` colunas (zero se o
// sistema não diz: 80). Ela nunca chega à última coluna, onde a tela a
// quebraria; um nome que não cabe é cortado, com "…" no lugar do resto.
linha_passageira montar_linha_passageira(std::string_view nome, unsigned porcentagem,
                                         std::size_t colunas_tela);

class andamento {
 public:
  // Calado: nunca mostra nada.
  andamento() = default;
  // O arquivo `nome`, com `tamanho` bytes quando foi aberto. Mostra algo só
  // se a saída padrão é um console ou terminal.
  andamento(const std::filesystem::path& nome, std::uint64_t tamanho);
  // O arquivo acabou, convertido ou não: a linha some.
  ~andamento();
  andamento(const andamento&) = delete;
  andamento& operator=(const andamento&) = delete;

  // Já foram lidos `lidos` bytes do arquivo: uma vez por pedaço lido.
  void avisar(std::uint64_t lidos) {
    if (ativo_) mostrar(lidos);
  }

 private:
  using relogio = std::chrono::steady_clock;
  void mostrar(std::uint64_t lidos);

  bool ativo_ = false;
  std::string nome_;  // na forma segura
  std::uint64_t tamanho_ = 0;
  relogio::time_point proxima_{};  // quando a linha pode ser escrita de novo
  unsigned mostrada_ = 0;          // a porcentagem na tela
  std::size_t colunas_tela_ = 0;   // a largura da tela quando foi escrita
  bool na_tela_ = false;
};

}  // namespace saidas
