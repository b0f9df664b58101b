// A área em que a conversão de um pedaço grava os bytes da página, até o
// pedaço inteiro ser conferido, e o trecho em que o caminho exato trabalha
// numa cópia: uma para a execução inteira, como a área de leitura.
#pragma once

#include <cstddef>
#include <memory>

#include "tamanhos.hpp"

class area_conversao {
 public:
  // Além de dois bytes por byte do texto (um LF sai CR LF), o que os laços
  // em blocos pedem livre adiante do que gravam.
  static constexpr std::size_t margem = 256;

  // Quanto a saída tem de ter para a conversão de um texto de n bytes.
  static constexpr std::size_t capacidade_para(std::size_t n) { return 2 * n + margem; }

  // A da execução: cabe o maior pedaço da leitura com os bytes que o
  // anterior lhe deixa.
  area_conversao() : area_conversao(tamanhos::area_conversao) {}

  // Com `capacidade` bytes de saída (os testes a medem pelo texto).
  explicit area_conversao(std::size_t capacidade)
      : capacidade_(capacidade),
        bytes_(std::make_unique_for_overwrite<unsigned char[]>(capacidade +
                                                               tamanhos::trecho_conversao)) {}

  unsigned char* saida() const { return bytes_.get(); }
  std::size_t capacidade() const { return capacidade_; }

  // tamanhos::trecho_conversao bytes, à parte da saída.
  unsigned char* trecho() const { return bytes_.get() + capacidade_; }

 private:
  std::size_t capacidade_;
  std::unique_ptr<unsigned char[]> bytes_;
};
