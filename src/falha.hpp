// As falhas do programa: valores que dizem o que falhou e onde, levados como
// exceção até a entrada, o único lugar que as captura e as põe em palavras.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "utf8.hpp"

// O passo em que o sistema recusou o pedido.
enum class operacao {
  preparar_pasta,
  listar_pasta,
  examinar_entrada,
  ler_arquivo,
  gravar_arquivo,
  escrever_saida_padrao,
};

struct erro_sistema {
  operacao passo;
  std::error_code codigo;
  // Só para gravar_arquivo: a escrita falhou depois de aberto o arquivo, e o
  // arquivo incompleto foi (ou não pôde ser) removido.
  bool escrita_interrompida = false;
  bool incompleto_removido = false;
};

struct erro_utf8 {
  utf8::tipo_erro tipo;
  std::uint64_t deslocamento;  // em bytes, desde o início do arquivo
  std::string bytes;           // os bytes que não formam UTF-8 válido
  utf8::posicao onde;
};

struct erro_sem_equivalente {
  char32_t ponto_codigo;
  unsigned pagina;
  utf8::posicao onde;
};

// O caminho de saída é o próprio arquivo de entrada (por um link simbólico ou
// físico): gravar destruiria a entrada. `entrada` é o caminho dessa entrada
// quando é outra que não a do arquivo sendo convertido.
struct erro_mesmo_arquivo {
  std::filesystem::path entrada;
};

// O caminho não leva a um arquivo regular (um FIFO ou um dispositivo surgiu no
// lugar do arquivo examinado, por exemplo). Um motivo do próprio programa.
struct erro_nao_regular {};

// O arquivo mudou de tamanho enquanto era lido (outro programa ainda escreve
// nele): o texto lido não seria o de nenhum instante do arquivo.
struct erro_mudou_na_leitura {};

// Duas entradas dariam a mesma saída: numa pasta de saída que não distingue
// maiúsculas de minúsculas, `outra_entrada` já foi gravada nesse caminho
// nesta execução.
struct erro_saidas_iguais {
  std::filesystem::path outra_entrada;
};

class falha : public std::exception {
 public:
  using detalhe_t = std::variant<erro_sistema, erro_utf8, erro_sem_equivalente, erro_mesmo_arquivo,
                                 erro_nao_regular, erro_mudou_na_leitura, erro_saidas_iguais>;

  falha(std::filesystem::path caminho, detalhe_t detalhe)
      : caminho_(std::move(caminho)), detalhe_(std::move(detalhe)) {}

  const char* what() const noexcept override { return "falha na conversão"; }
  const std::filesystem::path& caminho() const { return caminho_; }
  const detalhe_t& detalhe() const { return detalhe_; }

 private:
  std::filesystem::path caminho_;
  detalhe_t detalhe_;
};
