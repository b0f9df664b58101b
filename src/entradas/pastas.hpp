// As pastas de trabalho: prepará-las, listá-las e examinar suas entradas.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "sistema/arquivos.hpp"

namespace pastas {

// Se a entrada de nome `nome` é candidata à conversão: o nome, em
// minúsculas, termina em ".txt".
bool candidata(const std::filesystem::path& nome);

// Se o nome listado é um nome simples de arquivo, que não leva a outro lugar
// quando juntado a uma pasta: nenhum separador de caminho do sistema, e não
// é . nem .. (nem vazio).
bool nome_simples(const std::filesystem::path& nome);

// Cria a pasta (e as que faltam acima dela); aceita a que já existe. Qualquer
// outra coisa nesse caminho é uma falha.
void preparar_pasta(const std::filesystem::path& pasta);

// Todas as entradas da pasta, na ordem em que o sistema as dá, com a
// identidade dos arquivos regulares quando a listagem a traz.
std::vector<sistema::entrada_pasta> listar_pasta(const std::filesystem::path& pasta);

// Uma entrada aberta para leitura, com o exame do arquivo aberto (o
// tamanho e as datas que a leitura confere no fim).
struct entrada_aberta {
  sistema::arquivo arquivo;
  sistema::estado_arquivo estado;
};

// Abre uma entrada da listagem para leitura; nada se ela não leva a um
// arquivo regular (uma entrada que sumiu antes da sua vez, um link sem
// destino, uma pasta ou um FIFO no lugar do arquivo listado). Um arquivo que
// a própria listagem deu como regular não é examinado pelo nome: a abertura
// e o exame do arquivo aberto bastam, e o exame pelo nome só vem quando a
// abertura é recusada.
std::optional<entrada_aberta> abrir_entrada(const std::filesystem::path& caminho,
                                            bool listada_regular);

}  // namespace pastas
