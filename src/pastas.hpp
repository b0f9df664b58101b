// As pastas de trabalho: prepará-las, listá-las e examinar suas entradas.
#pragma once

#include <filesystem>
#include <vector>

namespace pastas {

// Cria a pasta (e as que faltam acima dela); aceita a que já existe. Qualquer
// outra coisa nesse caminho é uma falha.
void preparar_pasta(const std::filesystem::path& pasta);

// Os nomes de todas as entradas da pasta, na ordem em que o sistema os dá.
std::vector<std::filesystem::path> listar_pasta(const std::filesystem::path& pasta);

// Se o caminho leva, agora, a um arquivo regular, seguindo links simbólicos.
// Uma entrada que sumiu ou um link sem destino não levam.
bool e_arquivo_regular(const std::filesystem::path& caminho);

// Recusa gravar em `caminho_saida` se ele leva, por um link simbólico ou
// físico, a um dos arquivos da listagem da pasta de entrada: a gravação
// destruiria uma entrada, talvez ainda não convertida.
void recusar_se_leva_a_entrada(const std::filesystem::path& caminho_saida,
                               const std::filesystem::path& pasta_entrada,
                               const std::vector<std::filesystem::path>& nomes);

}  // namespace pastas
