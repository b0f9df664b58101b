// No Windows, a regra é a do próprio sistema de arquivos: o NTFS e uma
// comparação ordinal sem caixa (CompareStringOrdinal com bIgnoreCase) põem
// os nomes em maiúsculas uma unidade UTF-16 de cada vez, pela tabela de
// maiúsculas do sistema, a mesma das comparações de nomes de arquivo
// (sistema::maiusculas). Uma metade de par substituto não tem maiúscula: os
// caracteres fora do plano básico (Deseret, Osage, Adlam...) ficam como são,
// e 𐐀.txt e 𐐨.txt são dois arquivos no disco, com duas chaves. No idioma
// invariante, nenhuma regra de um idioma (o i turco) entra. A regra não é a
// dobra do Unicode: o sinal de kelvin, já maiúsculo, fica distinto do K, como
// o sistema o deixa.
#include "texto/sem_caixa.hpp"

#include <cstring>

#include "sistema/windows/caracteres.hpp"

namespace nomes {

namespace {

// As unidades UTF-16, byte a byte.
std::string como_bytes(const wchar_t* unidades, std::size_t n) {
  std::string r(n * sizeof(wchar_t), '\0');
  if (n != 0) std::memcpy(r.data(), unidades, r.size());
  return r;
}

}  // namespace

std::string chave_sem_caixa(const std::filesystem::path& nome) {
  const std::wstring& s = nome.native();
  if (s.empty()) return {};
  std::wstring maiusculo;
  // Se o sistema recusa, o nome como está ainda é uma chave: só distingue a
  // caixa.
  if (!sistema::maiusculas(s, maiusculo)) return como_bytes(s.data(), s.size());
  // O sistema põe em maiúsculas o caractere que um par forma; o disco, que
  // vê só as unidades, deixa o par como está. A troca é de uma unidade por
  // uma, e cada posição ainda é a do nome.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDFFF) maiusculo[i] = s[i];
  }
  return como_bytes(maiusculo.data(), maiusculo.size());
}

}  // namespace nomes
