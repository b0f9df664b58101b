// No Windows, um nome é UTF-16, que pode ter substitutos sem par: estes
// aparecem pelo código, como os outros caracteres invisíveis.
#include "mensagens/nomes.hpp"
#include "texto/utf16.hpp"

namespace nomes {

std::string mostrar(const std::filesystem::path& caminho) {
  const std::wstring& s = caminho.native();
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) acrescentar(r, utf16::ler<wchar_t>(s, i));
  return r;
}

}  // namespace nomes
