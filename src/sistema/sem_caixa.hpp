// A chave de um nome "o mesmo, a não ser pela caixa das letras", para
// reconhecer numa pasta que não distingue a caixa (exFAT, NTFS, FAT) dois
// nomes que ela toma pelo mesmo arquivo. Cada sistema tem a sua regra (a
// parte de cada sistema): dois nomes que a pasta confunde têm a mesma chave.
#pragma once

#include <filesystem>
#include <string>

namespace sistema {

// Uma sequência de bytes estável, só para comparar e para servir de chave de
// tabela de dispersão; não é um nome que se mostre ou que se abra.
std::string chave_sem_caixa(const std::filesystem::path& nome);

}  // namespace sistema
