// As falhas do programa: valores que dizem o que falhou e onde, levados como
// exceção até a entrada, o único lugar que as captura e as põe em palavras.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "texto/utf8.hpp"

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
  // Quando a escrita ia para um arquivo temporário, a ser renomeado por cima
  // da saída só no fim: é ele o incompleto de `incompleto_removido`, e a
  // saída ficou como estava.
  std::filesystem::path temporario = {};
};

// Quantos bytes do começo do arquivo, e do ponto do erro em diante, uma falha
// de UTF-8 leva para reconhecer as codificações erradas mais comuns.
inline constexpr std::size_t amostra_inicio = 64;
inline constexpr std::size_t amostra_trecho = 8;

struct erro_utf8 {
  utf8::tipo_erro tipo;
  std::string bytes;  // os bytes que não formam UTF-8 válido
  utf8::posicao onde;
  std::string inicio;  // os primeiros bytes do arquivo, como foram lidos
  std::string trecho;  // `bytes` e os que vêm logo depois deles
  unsigned pagina;     // a página de código para a qual o arquivo seria convertido
  // Antes do erro há um caractere de vários bytes: o texto até ali é UTF-8
  // de verdade, não um texto já na página ANSI.
  bool varios_bytes_antes = false;
  // `bytes` são os últimos do arquivo: uma sequência cortada ali é o fim de
  // um arquivo cortado.
  bool no_fim_do_arquivo = false;
};

// Um caractere distinto sem equivalente, como o texto o tem: quantas vezes,
// onde está a primeira e o texto em volta dela, e o que a página tem no lugar
// dele, só sugerido.
struct caractere_sem_equivalente {
  char32_t ponto_codigo;
  std::uint64_t ocorrencias;
  utf8::posicao primeira;
  std::string em_volta;  // umas palavras do texto em volta da primeira, em UTF-8
  std::string troca;     // um caractere que a página tem, em UTF-8; vazio se não há
  // Uma marca combinante logo depois de `letra`, na primeira: a forma
  // composta das duas, `composta`, a página tem (o texto está decomposto).
  char32_t letra = 0;
  char32_t composta = 0;
};

// Um caractere do texto de `entrada` não tem equivalente exato na página de
// código; a falha leva o caminho da saída, que não foi gravada. `caracteres`:
// os caracteres distintos sem equivalente do texto inteiro, na ordem da
// primeira ocorrência, até um limite; os que passam dele só contados.
struct erro_sem_equivalente {
  char32_t ponto_codigo;
  unsigned pagina;
  utf8::posicao onde;
  std::filesystem::path entrada;
  std::vector<caractere_sem_equivalente> caracteres = {};
  std::uint64_t outros_distintos = 0;
  std::uint64_t outras_ocorrencias = 0;
};

// O caminho de saída é um arquivo que a entrada `entrada` da listagem lê (por
// um link simbólico ou físico, num sentido ou no outro): gravar destruiria a
// entrada. `entrada` pode ser a própria entrada em conversão (de mesmo nome
// que a saída).
struct erro_mesmo_arquivo {
  std::filesystem::path entrada;
  // A pasta de saída é a de entrada por outro caminho que o sistema não
  // reconhece como tal: os dois caminhos dão ao mesmo arquivo identidades
  // diferentes (duas montagens do mesmo compartilhamento).
  bool pasta_por_outro_caminho = false;
};

// O arquivo mudou enquanto era lido (outro programa ainda escreve nele): o
// texto lido não seria o de nenhum instante do arquivo.
struct erro_mudou_na_leitura {
  enum class mudanca {
    tamanho,
    // O tamanho é o da abertura, mas a data de modificação ou a de mudança
    // não: o arquivo foi reescrito no lugar.
    datas,
    // O sistema ainda informa o tamanho da abertura, e o conteúdo não o tem:
    // um arquivo especial (os de /proc e /sys informam 0 ou 4096 bytes, seja
    // qual for o conteúdo), não um arquivo que outro programa está
    // escrevendo.
    tamanho_informado_falso,
  };
  mudanca o_que = mudanca::tamanho;
};

// Duas entradas dariam a mesma saída: numa pasta de saída que não distingue
// maiúsculas de minúsculas, `outra_entrada` já foi gravada nesse caminho
// nesta execução.
struct erro_saidas_iguais {
  std::filesystem::path outra_entrada;
};

// O nome listado não é um nome simples de arquivo (tem um separador de
// caminho do sistema, ou é . ou ..): usado como nome, ele levaria a outro
// lugar.
struct erro_nome_invalido {};

// O caminho de saída leva a um arquivo de outro nome (no Windows e no FAT,
// o nome curto 8.3 de um arquivo de nome longo): substituí-lo apagaria esse
// outro arquivo. `outro`: o nome dele, se a listagem o achou.
struct erro_outro_nome {
  std::filesystem::path outro;
};

// O caminho de saída é um arquivo somente leitura (uma saída antiga
// protegida contra gravação): ele não é substituído, e ficou como estava.
struct erro_somente_leitura {};

// Faltou memória para o que o programa fazia com o caminho.
struct erro_sem_memoria {};

// Uma exceção que não é do programa (da biblioteca padrão), com o texto dela.
struct erro_inesperado {
  std::string o_que;
};

// Um arquivo temporário que ficou na pasta de saída porque o sistema recusou
// a remoção dele depois de uma falha, e o motivo da recusa.
struct temporario_restante {
  std::filesystem::path nome;
  std::error_code motivo;
};

class falha : public std::exception {
 public:
  using detalhe_t =
      std::variant<erro_sistema, erro_utf8, erro_sem_equivalente, erro_mesmo_arquivo,
                   erro_mudou_na_leitura, erro_saidas_iguais, erro_nome_invalido, erro_outro_nome,
                   erro_somente_leitura, erro_sem_memoria, erro_inesperado>;

  falha(std::filesystem::path caminho, detalhe_t detalhe)
      : caminho_(std::move(caminho)), detalhe_(std::move(detalhe)) {}

  const char* what() const noexcept override { return "falha na conversão"; }
  const std::filesystem::path& caminho() const { return caminho_; }
  const detalhe_t& detalhe() const { return detalhe_; }

 private:
  std::filesystem::path caminho_;
  detalhe_t detalhe_;
};

// Roda `passo` e devolve o que ele devolve. Uma exceção que não é `falha`
// (falta de memória, um erro inesperado da biblioteca padrão) sai dele como
// falha de `caminho`, para que o diagnóstico nomeie o arquivo em que ela
// aconteceu.
template <class F>
decltype(auto) com_caminho(const std::filesystem::path& caminho, F&& passo) {
  try {
    return passo();
  } catch (const falha&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw falha(caminho, erro_sem_memoria{});
  } catch (const std::exception& e) {
    throw falha(caminho, erro_inesperado{e.what()});
  }
}
