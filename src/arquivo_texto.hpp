// As duas metades da conversão de um arquivo: ler o texto em UTF-8 e gravá-lo
// na página de código ANSI.
#pragma once

#include <filesystem>
#include <string_view>

#include "pastas.hpp"
#include "saidas/pasta_saida.hpp"
#include "sistema/arquivos.hpp"
#include "sistema/memoria.hpp"

// O texto de um arquivo: UTF-8 válido cujo único fim de linha é LF, no
// próprio bloco em que o arquivo foi lido. É a mesma sequência de pontos de
// código que uma cadeia UTF-32 guardaria, em um quarto da memória.
class texto_decodificado {
 public:
  texto_decodificado(bloco_memoria dados, std::size_t tamanho, std::filesystem::path caminho)
      : dados_(std::move(dados)), tamanho_(tamanho), caminho_(std::move(caminho)) {}

  std::string_view texto() const { return {dados_.dados(), tamanho_}; }
  // O caminho de onde o texto foi lido, que as falhas da gravação nomeiam.
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  bloco_memoria dados_;
  std::size_t tamanho_;
  std::filesystem::path caminho_;
};

// Lê inteiro o arquivo aberto (de `caminho`), o fecha e o decodifica como
// UTF-8 estrito, com os fins de linha trocados por LF.
texto_decodificado ler_arquivo_utf8(const std::filesystem::path& caminho,
                                    const pastas::entrada_aberta& aberta);

// Grava o texto na página de código ANSI, cada LF como CR LF, no caminho da
// pasta de saída `destino`.
// Todo caractere é conferido antes de o temporário ser criado: sem
// equivalente exato, nada é criado nem alterado.
void gravar_arquivo_ansi(const std::filesystem::path& caminho, const texto_decodificado& conteudo,
                         saidas::pasta& destino);
