// Abrir, ler, criar, gravar e remover arquivos: a parte de cada sistema.
// Toda recusa do sistema sai daqui como `falha` com o caminho e o código.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "memoria.hpp"

namespace sistema {

// O que distingue um arquivo de todos os outros, mesmo quando dois caminhos
// (links simbólicos ou físicos) levam a ele.
struct identidade_arquivo {
  std::uint64_t dispositivo = 0;
  std::uint64_t numero = 0;
  friend bool operator==(const identidade_arquivo&, const identidade_arquivo&) = default;
};

struct arquivo_lido {
  bloco_memoria dados;
  std::size_t tamanho = 0;
  identidade_arquivo identidade;
};

// Lê o arquivo inteiro, de uma vez, e o fecha.
arquivo_lido ler_arquivo_inteiro(const std::filesystem::path& caminho);

// Um arquivo aberto para gravação. Se a gravação não chega ao fim com
// fechar(), o arquivo incompleto é removido: nada meio gravado fica parecendo
// uma conversão.
class arquivo_saida {
 public:
  // Cria o arquivo ou esvazia o existente; recusa-se se ele for o arquivo
  // `entrada` (o programa nunca altera uma entrada).
  arquivo_saida(const std::filesystem::path& caminho, const identidade_arquivo& entrada);
  arquivo_saida(const arquivo_saida&) = delete;
  arquivo_saida& operator=(const arquivo_saida&) = delete;
  ~arquivo_saida();

  void escrever(std::string_view bytes);
  void fechar();

 private:
  // Fecha e remove o arquivo incompleto; dizem se a remoção deu certo.
  bool descartar();
  bool remover() const;

  std::filesystem::path caminho_;
  std::intptr_t descritor_;
};

// Se o caminho é um link simbólico ou um arquivo regular de mais de um nome
// (link físico): só assim ele pode levar a um arquivo de outro lugar. Um
// caminho que não existe não é nenhum dos dois. (No Windows, a biblioteca
// padrão não vê nem os links físicos nem os simbólicos.)
bool tem_outro_nome(const std::filesystem::path& caminho);

// O caminho como texto UTF-8, para as mensagens.
std::string texto_caminho(const std::filesystem::path& caminho);

}  // namespace sistema
