// O que uma interrupção faz: Ctrl-C e os outros sinais que encerram o
// programa (no Windows, Ctrl-C, Ctrl-Break e fechar a janela do console)
// removem o temporário que estiver vivo, chamam a função registrada (a
// escrita das linhas de progresso que ainda esperavam no lote) e só então
// encerram o programa como a interrupção o encerraria. A saída de mesmo nome
// fica como estava: a antiga inteira, ou a nova inteira.
//
// A interrupção não conhece quem a usa: conhece um arquivo a remover e uma
// função a chamar, que quem está em cima registra (uma implementação por
// sistema, em posix/interrupcao.cpp e windows/interrupcao.cpp).
#pragma once

#include <filesystem>

#include "sistema/arquivos.hpp"

namespace sistema::interrupcao {

// Instala os tratadores; `main` o chama antes de tudo. Um sinal que quem
// iniciou o programa mandou ignorar continua ignorado. O limite de tamanho
// de arquivo deixa de encerrar o programa: a escrita que o excede falha, com
// diagnóstico, como outra qualquer; uma escrita num pipe sem leitor também.
void instalar();

// A função que o tratador chama depois de remover o temporário e antes de
// encerrar o programa (uma só; a última registrada). Roda no tratador: no
// POSIX, só chamadas que um tratador de sinal pode fazer, sem alocar nem
// travar; no Windows, sob a trava do adiamento, que o tratador tomou.
using funcao_interrupcao = void (*)() noexcept;
void ao_interromper(funcao_interrupcao funcao) noexcept;

// Enquanto um destes vive, uma interrupção espera por ele, e é atendida
// quando ele acaba: o tratador roda antes do passo ou depois dele, nunca no
// meio. Serve ao passo curto de uma chamada ao sistema e do registro do que
// ela fez (criar um temporário com nome e vigiá-lo; dar o nome a uma saída,
// deixar de vigiá-la e pôr a sua linha no lote): sem ele, uma interrupção
// logo depois da chamada, antes de o resultado ser visto, encontraria o
// registro de antes. No POSIX, os sinais tratados ficam bloqueados; no
// Windows, o tratador espera uma trava que o passo segura. Um passo dentro
// de outro é parte dele. Nada que possa esperar sem fim cabe num passo (uma
// escrita num pipe, por exemplo): a interrupção esperaria junto.
class passo_indivisivel {
 public:
  passo_indivisivel() noexcept;
  ~passo_indivisivel();
  passo_indivisivel(const passo_indivisivel&) = delete;
  passo_indivisivel& operator=(const passo_indivisivel&) = delete;

 private:
  alignas(8) unsigned char antes_[128];  // a máscara de antes
};

// Daqui até esquecer(), uma interrupção remove o temporário `caminho`,
// aberto em `a`. Chamadas dentro de um passo_indivisivel, com a chamada ao
// sistema que deu ou tirou o nome: o temporário é vigiado exatamente
// enquanto o nome existe. No POSIX, o caminho é guardado numa página só
// dele, que nada mais escreve (caminho_guardado.hpp); no Windows, o tratador
// remove o temporário pelo handle. Falso se o caminho não cabe na página (e
// nada é vigiado).
[[nodiscard]] bool vigiar(const std::filesystem::path& caminho, const arquivo& a);
// O temporário vigiado já não existe com o seu nome.
void esquecer();

// Enquanto uma destas vive, a interrupção espera: o tratador só a anota, e
// ela é atendida quando a última sai de cena. Serve às escritas das linhas de
// progresso: uma escrita que a interrupção cortasse no meio deixaria o
// tratador sem saber quantos bytes já saíram.
class adiamento {
 public:
  adiamento() noexcept;
  ~adiamento();
  adiamento(const adiamento&) = delete;
  adiamento& operator=(const adiamento&) = delete;
};

// Enquanto uma destas vive, a linha de execução que a criou não recebe as
// interrupções, e uma linha criada nesse intervalo nunca as recebe (no POSIX,
// ela herda a máscara de sinais): o tratador roda sempre na linha principal,
// nunca ao lado dela. No Windows, nada muda (o tratador já roda numa linha
// própria).
class sinais_bloqueados {
 public:
  sinais_bloqueados() noexcept;
  ~sinais_bloqueados();
  sinais_bloqueados(const sinais_bloqueados&) = delete;
  sinais_bloqueados& operator=(const sinais_bloqueados&) = delete;

 private:
  alignas(8) unsigned char antes_[128];  // a máscara de antes
};

}  // namespace sistema::interrupcao
