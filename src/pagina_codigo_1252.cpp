// Fora do Windows não há página de código ANSI configurada no sistema: o
// programa converte para windows-1252, a página ANSI do Windows em português,
// exatamente como o Windows a mapeia (inclusive 81 8D 8F 90 9D, que o Windows
// liga a U+0081 U+008D U+008F U+0090 U+009D).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "pagina_codigo.hpp"
#include "palavra.hpp"
#include "utf8.hpp"

namespace pagina_codigo {

namespace {

// Os bytes 80..9F e os caracteres que representam.
constexpr std::array<char16_t, 32> faixa_80_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct par {
  char16_t ponto_codigo;
  unsigned char byte;
};

// A mesma faixa, ordenada por caractere, para a busca binária.
constexpr std::array<par, 32> inverso = [] {
  std::array<par, 32> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = {faixa_80_9f[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(t.begin(), t.end(),
            [](const par& a, const par& b) { return a.ponto_codigo < b.ponto_codigo; });
  return t;
}();

// O byte de cp em windows-1252, ou -1 se não há.
int byte_1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  if (cp > 0xFFFF) return -1;
  const auto it = std::lower_bound(inverso.begin(), inverso.end(), cp,
                                   [](const par& p, char32_t v) { return p.ponto_codigo < v; });
  return (it != inverso.end() && it->ponto_codigo == cp) ? it->byte : -1;
}

constexpr std::size_t tamanho_bloco = 256 * 1024;

}  // namespace

unsigned numero_ansi() { return 1252; }

std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto) {
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* p = inicio;
  const auto* fim = inicio + texto.size();
  while (p < fim) {
    if (fim - p >= static_cast<std::ptrdiff_t>(palavra::tamanho)) {
      // Só começam caracteres que podem faltar os bytes C2 (U+0080..U+00BF,
      // onde faltam controles) e C4 em diante (U+0100 em diante, onde só uns
      // poucos existem). C3 (U+00C0..U+00FF) e ASCII sempre têm equivalente.
      const palavra::bloco b = palavra::carregar(p);
      const unsigned suspeitos = palavra::iguais(b, 0xC2) | palavra::entre(b, 0xC4, 0xFF);
      p += palavra::primeiro(suspeitos);
      if (suspeitos == 0) continue;
    } else if ((*p & 0xC0) == 0x80) {
      // Resto de um caractere que o bloco anterior já aceitou.
      ++p;
      continue;
    }
    const auto* caractere = p;
    const char32_t cp = utf8::ler_ponto_codigo(p);
    if (byte_1252(cp) < 0) {
      return sem_equivalente{static_cast<std::size_t>(caractere - inicio), cp};
    }
  }
  return std::nullopt;
}

void codificar(std::string_view texto, const std::function<void(std::string_view)>& escrever) {
  // Um só bloco para o processo todo: a memória é tocada uma vez, não a cada arquivo.
  static std::array<unsigned char, tamanho_bloco> bloco;
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* fim = p + texto.size();
  std::size_t k = 0;
  const auto despejar = [&] {
    escrever({reinterpret_cast<const char*>(bloco.data()), k});
    k = 0;
  };

  while (p < fim) {
    // Cada volta põe no bloco no máximo 16 bytes.
    if (k > tamanho_bloco - palavra::tamanho) despejar();
    if (fim - p >= static_cast<std::ptrdiff_t>(palavra::tamanho)) {
      // Os bytes ASCII até o primeiro LF ou caractere de mais de um byte
      // saem como estão; o bloco inteiro é copiado e só conta o que valeu.
      const palavra::bloco b = palavra::carregar(p);
      const unsigned n = palavra::primeiro(palavra::altos(b) | palavra::iguais(b, '\n'));
      palavra::guardar(bloco.data() + k, b);
      p += n;
      k += n;
      if (n == palavra::tamanho) continue;
    }
    if (*p == '\n') {
      bloco[k++] = '\r';
      bloco[k++] = '\n';
      ++p;
    } else {
      bloco[k++] = static_cast<unsigned char>(byte_1252(utf8::ler_ponto_codigo(p)));
    }
  }
  if (k > 0) despejar();
}

}  // namespace pagina_codigo
