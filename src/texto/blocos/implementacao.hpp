// Os laços em blocos da conversão (decodificar, procurar caracteres sem
// equivalente, codificar), uma implementação por conjunto de instruções: a
// portátil, sem instruções vetoriais, e as de SSE2, AVX2 e AVX-512. Uma é
// escolhida na partida (a melhor que o processador tem, ou a que o ambiente
// pede) e vai dentro do codificador da página; o mesmo executável roda em
// qualquer x86-64.
//
// Cada laço faz só o caso comum, blocos inteiros, e para onde não sabe seguir
// (um erro, o fim do texto, um caso raro); o exame caractere a caractere de
// texto/utf8.cpp e texto/codificacao_um_byte.cpp trata um caractere e chama
// o laço de novo. Um laço nunca aceita o que o exame caractere a caractere
// recusaria.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "texto/tabela_dois_bytes.hpp"
#include "texto/tabela_um_byte.hpp"

namespace implementacao {

// Até onde um laço chegou: os bytes lidos do texto, os do texto normalizado
// (sem o CR de cada CR LF; na decodificação no lugar, onde ele foi gravado)
// e os gravados na saída, cada um contado do começo do seu. Cada laço recebe
// de onde parte e devolve até onde foi; ele não falha: para antes do que não
// sabe fazer, e o exame caractere a caractere vê o que há ali.
struct avanco {
  std::size_t lidos = 0;
  std::size_t normalizados = 0;
  std::size_t gravados = 0;
};

struct funcoes {
  const char* nome;           // para pessoas: "portátil", "SSE2", "AVX2", "AVX-512"
  const char* identificador;  // para nomes de testes e medições: "portatil", "sse2"...

  // Decodifica no lugar a partir de d[lidos] (início de um caractere),
  // movendo o texto normalizado para d[normalizados] (normalizados <= lidos),
  // enquanto os blocos são UTF-8 válido; avança os dois, sempre até o início
  // de um caractere.
  avanco (*decodificar)(unsigned char* d, std::size_t n, avanco desde);

  // Como decodificar, e para também antes de um bloco em que começa um
  // caractere sem equivalente na tabela (ou que pede exame): a validação e a
  // procura numa passagem só.
  avanco (*decodificar_e_procurar)(const pagina_codigo::tabela& t, unsigned char* d, std::size_t n,
                                   avanco desde);

  // Procura a partir de texto[i] (início de um caractere, texto UTF-8 válido)
  // e dá a posição do início de um caractere até a qual todos têm
  // equivalente: n, ou um caractere que o exame um a um deve ver.
  std::size_t (*procurar)(const pagina_codigo::tabela& t, const unsigned char* texto, std::size_t n,
                          std::size_t i);

  // Codifica a partir de texto[lidos] (início de um caractere, texto
  // conferido), cada LF como CR LF, em saida[gravados], enquanto sobram ao
  // menos margem_saida bytes em saida; avança os dois.
  avanco (*codificar)(const pagina_codigo::tabela& t, const unsigned char* texto, std::size_t n,
                      avanco desde, unsigned char* saida, std::size_t capacidade);
  std::size_t margem_saida;

  // A conversão numa passagem só, do texto como foi lido (d[lidos], início
  // de um caractere e nunca logo depois de um CR) direto para os bytes da
  // página t, cada LF isolado como CR LF e cada CR LF como está, enquanto os
  // blocos são UTF-8 válido, cada caractere tem equivalente e cada CR é
  // seguido de LF (um caractere ou um CR LF cortado no fim do bloco fica para
  // o bloco seguinte, que começa nele); para antes do primeiro bloco que não
  // é assim, ou que o laço não sabe converter com essa tabela, e onde sobram
  // menos de margem_saida bytes em saida. Um CR sem LF depois, o laço o
  // converte como CR LF ou para antes do bloco dele. Avança os três.
  avanco (*converter)(const pagina_codigo::tabela& t, const unsigned char* d, std::size_t n,
                      avanco desde, unsigned char* saida, std::size_t capacidade);

  // A mesma conversão numa passagem com uma tabela de dois bytes (páginas
  // 932, 936, 949 e 950): de d[lidos] (início de um caractere e nunca logo
  // depois de um CR) para os bytes da página, cada LF isolado e cada CR sem
  // LF depois como CR LF, cada CR LF como está, por blocos inteiros de
  // caracteres de um, dois e três bytes válidos e com equivalente (um
  // caractere ou um CR no fim do bloco fica para o seguinte); para antes do
  // bloco que tem qualquer outra coisa (um erro, um caractere de quatro
  // bytes, um sem equivalente), perto do fim do texto e onde sobram menos de
  // margem_saida bytes em saida. Avança os três.
  avanco (*converter_dois_bytes)(const pagina_codigo::tabela_dois_bytes& t, const unsigned char* d,
                                 std::size_t n, avanco desde, unsigned char* saida,
                                 std::size_t capacidade);
};

// As implementações compiladas que o processador pode rodar, da portátil à
// melhor.
const std::vector<const funcoes*>& disponiveis();

// A variável de ambiente que força uma implementação para a execução inteira
// (os testes de ponta a ponta rodam com cada uma, sem recompilar).
inline constexpr const char* variavel_ambiente = "UTF8_PARA_ANSI_IMPLEMENTACAO";

// A implementação da execução: a de identificador `pedida` ("portatil",
// "sse2", "avx2", "avx512") se há pedido (nulo ou vazio: nenhum), senão a
// melhor que o processador tem. Um identificador desconhecido, ou de uma implementação que o
// processador não tem, é um pedido_invalido, que diz qual: o programa nunca
// passa calado para outra.
struct pedido_invalido : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
const funcoes& escolher(const char* pedida);

}  // namespace implementacao
