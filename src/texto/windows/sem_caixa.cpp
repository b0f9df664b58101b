// No Windows, a regra é a do próprio sistema: uma comparação ordinal sem
// caixa (CompareStringOrdinal com bIgnoreCase) põe as duas cadeias em
// maiúsculas, unidade UTF-16 por unidade, pela tabela de maiúsculas do
// sistema, a mesma das comparações de nomes de arquivo (sistema::maiusculas).
// No idioma invariante, nenhuma regra de um idioma (o i turco) entra. A
// regra não é a dobra do Unicode: o sinal de kelvin, já maiúsculo, fica
// distinto do K, como o sistema o deixa.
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
  return como_bytes(maiusculo.data(), maiusculo.size());
}

}  // namespace nomes
