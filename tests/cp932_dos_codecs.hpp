// A cp932 inteira como os codecs do Python a dão (gerar_cp932.py escreve o
// arquivo na compilação), e a tabela de dois bytes construída dela: para os
// testes da codificação de dois bytes e para as micromedições.
#pragma once

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "texto/codificacao_dois_bytes.hpp"

namespace pagina_codigo_teste {

using pagina_codigo::tabela_dois_bytes;

struct cp932 {
  bool iniciais[256] = {};
  std::map<std::string, char16_t> decodificados;
  std::map<char16_t, std::string> codificados;
  std::unique_ptr<tabela_dois_bytes> tabela;

  explicit cp932(const char* caminho = UTF8_PARA_ANSI_CP932) {
    std::ifstream f(caminho);
    std::string tipo, a, b;
    const auto bytes = [](const std::string& hex) {
      std::string r;
      for (std::size_t k = 0; k < hex.size(); k += 2) {
        r += static_cast<char>(std::stoul(hex.substr(k, 2), nullptr, 16));
      }
      return r;
    };
    while (f >> tipo) {
      if (tipo == "i") {
        f >> a;
        iniciais[std::stoul(a, nullptr, 16)] = true;
      } else if (tipo == "d") {
        f >> a >> b;
        decodificados[bytes(a)] = static_cast<char16_t>(std::stoul(b, nullptr, 16));
      } else {
        f >> a >> b;
        codificados[static_cast<char16_t>(std::stoul(a, nullptr, 16))] = bytes(b);
      }
    }
    tabela = pagina_codigo::construir_tabela_dois_bytes(
        iniciais,
        [&](const unsigned char* s, std::size_t n) -> std::optional<char16_t> {
          const auto e = decodificados.find(std::string(reinterpret_cast<const char*>(s), n));
          if (e == decodificados.end()) return std::nullopt;
          return e->second;
        },
        [&](char16_t c, unsigned char* s) -> std::size_t {
          const auto e = codificados.find(c);
          if (e == codificados.end()) return 0;
          std::memcpy(s, e->second.data(), e->second.size());
          return e->second.size();
        });
  }

  // Os bytes do caractere se ele vai e volta exatamente pelos codecs; senão
  // nada.
  std::optional<std::string> exato(char16_t c) const {
    const auto e = codificados.find(c);
    if (e == codificados.end()) return std::nullopt;
    const auto d = decodificados.find(e->second);
    if (d == decodificados.end() || d->second != c) return std::nullopt;
    return e->second;
  }
};

}  // namespace pagina_codigo_teste
