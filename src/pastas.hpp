// As pastas de trabalho: prepará-las, listá-las e examinar suas entradas.
#pragma once

#include <filesystem>
#include <vector>

#include "sistema_arquivos.hpp"

namespace pastas {

// Cria a pasta (e as que faltam acima dela); aceita a que já existe. Qualquer
// outra coisa nesse caminho é uma falha.
void preparar_pasta(const std::filesystem::path& pasta);

// Todas as entradas da pasta, na ordem em que o sistema as dá, com a
// identidade dos arquivos regulares quando a listagem a traz.
std::vector<sistema::entrada_pasta> listar_pasta(const std::filesystem::path& pasta);

// Se o caminho leva, agora, a um arquivo regular, seguindo links simbólicos.
// Uma entrada que sumiu ou um link sem destino não levam.
bool e_arquivo_regular(const std::filesystem::path& caminho);

}  // namespace pastas
