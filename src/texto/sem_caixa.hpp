// A chave de um nome "o mesmo, a não ser pela caixa das letras", para
// reconhecer numa pasta que não distingue a caixa (exFAT, NTFS, FAT) dois
// nomes que ela toma pelo mesmo arquivo. Cada sistema tem a sua regra (fora
// do Windows, posix/sem_caixa.cpp, a dobra de caixa do Unicode; no Windows,
// windows/sem_caixa.cpp, as maiúsculas do próprio sistema): dois nomes que a
// pasta confunde têm a mesma chave.
#pragma once

#include <filesystem>
#include <string>

namespace nomes {

// Uma sequência de bytes estável, só para comparar e para servir de chave de
// tabela de dispersão; não é um nome que se mostre ou que se abra.
std::string chave_sem_caixa(const std::filesystem::path& nome);

}  // namespace nomes
