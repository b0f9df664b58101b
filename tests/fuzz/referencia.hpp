// Um decodificador UTF-8 de referência, escrito do modo mais direto, sem nada
// do programa: os alvos de fuzzing comparam o programa com ele.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "texto/utf8.hpp"

namespace referencia {

struct erro {
  std::size_t deslocamento;
  utf8::tipo_erro tipo;
};

struct decodificado {
  std::vector<char32_t> pontos;  // até o erro, se houve
  std::optional<erro> falha;
};

// Tabela 3-7 do padrão Unicode: as faixas permitidas a cada byte de uma
// sequência bem formada, conforme o byte inicial.
inline decodificado decodificar(std::string_view bytes) {
  decodificado r;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto e_continuacao = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = b(i);
    int faltam;
    char32_t valor;
    unsigned char min2 = 0x80, max2 = 0xBF;
    utf8::tipo_erro fora_da_faixa = utf8::tipo_erro::sequencia_cortada;
    if (c <= 0x7F) {
      faltam = 0;
      valor = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      faltam = 1;
      valor = c - 0xC0;
    } else if (c >= 0xE0 && c <= 0xEF) {
      faltam = 2;
      valor = c - 0xE0;
      if (c == 0xE0) min2 = 0xA0, fora_da_faixa = utf8::tipo_erro::forma_sobrelonga;
      if (c == 0xED) max2 = 0x9F, fora_da_faixa = utf8::tipo_erro::substituto;
    } else if (c >= 0xF0 && c <= 0xF4) {
      faltam = 3;
      valor = c - 0xF0;
      if (c == 0xF0) min2 = 0x90, fora_da_faixa = utf8::tipo_erro::forma_sobrelonga;
      if (c == 0xF4) max2 = 0x8F, fora_da_faixa = utf8::tipo_erro::acima_de_10ffff;
    } else {
      r.falha = erro{i, utf8::tipo_erro::byte_inicial_invalido};
      return r;
    }
    for (int k = 1; k <= faltam; ++k) {
      if (i + k >= bytes.size() || !e_continuacao(b(i + k))) {
        r.falha = erro{i, utf8::tipo_erro::sequencia_cortada};
        return r;
      }
      if (k == 1 && (b(i + 1) < min2 || b(i + 1) > max2)) {
        r.falha = erro{i, fora_da_faixa};
        return r;
      }
      valor = (valor << 6) | (b(i + k) - 0x80);
    }
    r.pontos.push_back(valor);
    i += faltam + 1;
  }
  return r;
}

// Os fins de linha como o texto decodificado os tem: CR LF e CR sozinho viram
// LF.
inline std::vector<char32_t> normalizar(const std::vector<char32_t>& pontos) {
  std::vector<char32_t> r;
  for (std::size_t i = 0; i < pontos.size(); ++i) {
    if (pontos[i] == U'\r') {
      r.push_back(U'\n');
      if (i + 1 < pontos.size() && pontos[i + 1] == U'\n') ++i;
    } else {
      r.push_back(pontos[i]);
    }
  }
  return r;
}

// windows-1252 como o Windows a mapeia: cada byte e o seu caractere.
inline char32_t caractere_1252(unsigned char byte) {
  static constexpr char16_t faixa_80_9f[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  return (byte >= 0x80 && byte <= 0x9F) ? faixa_80_9f[byte - 0x80] : byte;
}

inline bool representavel_1252(char32_t cp) {
  for (int b = 0; b < 256; ++b) {
    if (caractere_1252(static_cast<unsigned char>(b)) == cp) return true;
  }
  return false;
}

}  // namespace referencia
