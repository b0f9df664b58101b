// O que uma interrupção faz com o temporário de uma gravação: Ctrl-C e os
// outros sinais que encerram o programa (no Windows, Ctrl-C, Ctrl-Break e
// fechar a janela do console) removem o temporário que estiver sendo gravado
// e só então encerram o programa como a interrupção o encerraria. A saída de
// mesmo nome fica como estava: a antiga inteira, ou a nova inteira.
#pragma once

#include <filesystem>

#include "sistema_arquivos.hpp"

namespace interrupcao {

// Instala os tratadores; `main` o chama antes de tudo. Um sinal que quem
// iniciou o programa mandou ignorar continua ignorado. O limite de tamanho
// de arquivo deixa de encerrar o programa: a escrita que o excede falha, com
// diagnóstico, como outra qualquer.
void instalar();

// Guarda o caminho do temporário, o mesmo para todas as gravações da
// execução, numa memória só dele, que nada mais escreve. Falso se não cabe.
[[nodiscard]] bool guardar_caminho(const std::filesystem::path& temporario);

// Daqui até esquecer(), uma interrupção remove o temporário.
void vigiar(sistema::descritor d);
// O temporário foi fechado: continua vigiado, agora só pelo caminho.
void fechado();
// O temporário já não existe com o seu nome (foi renomeado ou removido).
void esquecer();

// Dá ao temporário o seu nome definitivo com `renomear` de modo que uma
// interrupção aconteça antes (e o temporário é removido) ou depois (e não há
// o que remover), nunca no meio: uma interrupção nunca remove a saída nova.
[[nodiscard]] std::error_code concluir(std::error_code (*renomear)(const std::filesystem::path&,
                                                                   const std::filesystem::path&),
                                       const std::filesystem::path& de,
                                       const std::filesystem::path& para);

}  // namespace interrupcao
