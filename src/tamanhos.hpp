// As áreas e os lotes de tamanho fixo do programa, num lugar só. As
// compilações de teste e de fuzzing os encolhem (opção TAMANHOS_PEQUENOS do
// CMake) para que textos pequenos alcancem as fronteiras de cada um, onde um
// byte a mais ou a menos passa despercebido numa área de 256 KiB.
#pragma once

#include <cstddef>

namespace tamanhos {

#ifdef UTF8_PARA_ANSI_TAMANHOS_PEQUENOS
// Valores pequenos e que não são potências de dois, para que nenhum cálculo
// dependa de alinhamento.
inline constexpr std::size_t pedaco_leitura = 150;
inline constexpr std::size_t area_conversao = 2 * pedaco_leitura + 330;
inline constexpr std::size_t trecho_conversao = 37;
inline constexpr std::size_t unidades_utf16 = 72;
inline constexpr std::size_t unidades_console = 24;
inline constexpr std::size_t espacos_console = 7;
inline constexpr std::size_t fatia_leitura = 4000;
inline constexpr std::size_t caminho_temporario = 200;
inline constexpr std::size_t area_listagem = 1024;
inline constexpr std::size_t unidades_enter = 3;
inline constexpr std::size_t lote_linhas = 90;
inline constexpr std::size_t grupo_saidas = 23;
inline constexpr std::size_t grupo_bytes = 9000;
#else
// Um arquivo é lido, decodificado e codificado em pedaços deste tamanho, numa
// área só para a execução inteira: o pedaço e os bytes convertidos dele cabem
// juntos no cache de segundo nível (1 a 2 MiB nos processadores de hoje), e
// as chamadas de leitura e gravação são tão poucas quanto as de uma cópia.
inline constexpr std::size_t pedaco_leitura = 256 * 1024;
// A conversão de um pedaço numa passagem só guarda nesta área todos os bytes
// dele, até o pedaço inteiro ser conferido: o dobro do pedaço (cada LF sai
// CR LF), os bytes que o anterior deixou para ele e a margem dos laços.
inline constexpr std::size_t area_conversao = 2 * pedaco_leitura + 512;
// Onde essa conversão não segue em blocos, o texto passa pelo caminho exato
// em trechos deste tamanho, copiados para uma área à parte: o pedaço fica
// como foi lido, para ser refeito inteiro pelo caminho exato numa falha.
inline constexpr std::size_t trecho_conversao = 4096;
// No Windows, o texto passa ao sistema em trechos de UTF-16 deste tamanho.
inline constexpr std::size_t unidades_utf16 = 64 * 1024;
// WriteConsoleW aceita um trecho limitado por chamada.
inline constexpr std::size_t unidades_console = 8 * 1024;
// No Windows, a linha passageira de um console se apaga com espaços escritos
// em partes deste tamanho, de uma área fixa: o tratador de Ctrl-C também a
// apaga, sem alocar.
inline constexpr std::size_t espacos_console = 128;
// ReadFile e WriteFile contam em DWORD: os pedidos vão em fatias menores.
inline constexpr std::size_t fatia_leitura = std::size_t{1} << 30;
// O caminho do temporário que uma interrupção remove, em unidades do sistema
// (bytes no POSIX, UTF-16 no Windows, já na forma absoluta estendida).
inline constexpr std::size_t caminho_temporario = 4096;
// No Windows, a listagem de uma pasta vem por uma área deste tamanho (cabe
// ao menos uma entrada de nome máximo).
inline constexpr std::size_t area_listagem = 64 * 1024;
// No Windows, o Enter que fecha a janela é lido numa área de UTF-16 deste
// tamanho (o que se digita antes dele e não cabe ali é deixado no console).
inline constexpr std::size_t unidades_enter = 64;
// Redirecionadas para um arquivo ou pipe, as linhas de progresso saem juntas,
// em lotes deste tamanho.
inline constexpr std::size_t lote_linhas = 16 * 1024;
// As saídas convertidas esperam o nome em grupos, cada um levado ao
// dispositivo de uma vez: quantos temporários abertos (o limite de arquivos
// abertos do processo pode baixar esse número) e quantos bytes esperam ao
// mesmo tempo. Cada descarregamento de grupo custa um registro no diário do
// sistema de arquivos: grupos grandes são poucos registros.
inline constexpr std::size_t grupo_saidas = 2048;
inline constexpr std::size_t grupo_bytes = std::size_t{64} << 20;
#endif

}  // namespace tamanhos
