// No Windows, um nome é UTF-16, que pode ter substitutos sem par: estes
// aparecem pelo código, como os outros caracteres invisíveis.
#include "nomes.hpp"

namespace nomes {

std::string mostrar(const std::filesystem::path& caminho) {
  const std::wstring& s = caminho.native();
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = static_cast<char16_t>(s[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
      const char32_t baixo = static_cast<char16_t>(s[i + 1]);
      if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        ++i;
      }
    }
    acrescentar(r, cp);
  }
  return r;
}

}  // namespace nomes
