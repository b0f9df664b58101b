// Fora do Windows não há página de código ANSI configurada no sistema: o
// programa converte para windows-1252, a página ANSI do Windows em português,
// exatamente como o Windows a mapeia (inclusive 81 8D 8F 90 9D, que o Windows
// liga a U+0081 U+008D U+008F U+0090 U+009D).
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "pagina_codigo.hpp"
#include "palavra.hpp"
#include "tamanhos.hpp"
#include "utf8.hpp"

namespace pagina_codigo {

namespace {

// Os bytes 80..9F e os caracteres que representam.
constexpr std::array<char16_t, 32> faixa_80_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// O byte de cada caractere do plano básico em windows-1252; zero quando não
// há (o U+0000, que é o byte 00, é visto à parte).
constexpr std::array<unsigned char, 0x10000> byte_de = [] {
  std::array<unsigned char, 0x10000> t{};
  for (unsigned b = 1; b < 0x100; ++b) {
    t[b < 0x80 || b >= 0xA0 ? b : faixa_80_9f[b - 0x80]] = static_cast<unsigned char>(b);
  }
  return t;
}();

// O byte de cp em windows-1252, ou -1 se não há.
int byte_1252(char32_t cp) {
  if (cp == 0) return 0;
  if (cp > 0xFFFF) return -1;
  const unsigned char b = byte_de[cp];
  return b != 0 ? b : -1;
}

constexpr std::size_t tamanho_bloco = tamanhos::bloco_saida;

}  // namespace

unsigned numero_ansi() { return 1252; }

std::optional<sem_equivalente> procurar_sem_equivalente(std::string_view texto) {
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* p = inicio;
  const auto* fim = inicio + texto.size();
  while (p < fim) {
    if (fim - p >= static_cast<std::ptrdiff_t>(palavra::tamanho)) {
      // Só um caractere que começa em C2 (U+0080..U+00BF, onde faltam
      // controles) ou de C4 em diante (U+0100 em diante, onde só uns poucos
      // existem) pode não ter equivalente; o ASCII e C3 (U+00C0..U+00FF)
      // sempre têm. O avanço fixo vem antes do salto ao suspeito, para que o
      // processador leia os blocos seguintes sem esperar o exame deste.
      const palavra::bloco b = palavra::carregar_bloco(p);
      const unsigned suspeitos = palavra::iguais(b, 0xC2) | palavra::entre(b, 0xC4, 0xFF);
      if (suspeitos == 0) {
        p += palavra::tamanho;
        continue;
      }
      p += palavra::primeiro(suspeitos);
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

  constexpr auto folga = static_cast<std::ptrdiff_t>(2 * palavra::tamanho);
  while (p < fim) {
    // Blocos inteiros de ASCII com até duas exceções, cada uma um LF (que
    // sai CR LF) ou um caractere de dois bytes começado por C2 ou C3
    // (U+0080..U+00FF, o português acentuado, que sai num byte: C2 xx dá xx,
    // C3 xx dá xx + 40). É o caso comum. O avanço é fixo e não há desvio que
    // dependa de onde estão as exceções, para que o processador leia os
    // blocos seguintes sem esperar este. Os trechos ASCII são copiados 16
    // bytes de cada vez, e cada um sobrescreve o que o anterior pôs além do
    // seu fim (daí a folga de dois blocos na entrada e de três na saída).
    while (fim - p >= folga) {
      if (k > tamanho_bloco - 3 * palavra::tamanho) despejar();
      const palavra::bloco b = palavra::carregar_bloco(p);
      const unsigned iniciais = palavra::entre(b, 0xC2, 0xC3);
      const unsigned lf = palavra::iguais(b, '\n');
      const unsigned outros = palavra::altos(b) & ~(iniciais | (iniciais << 1));
      const unsigned excecoes = iniciais | lf;
      const unsigned segunda_em_diante = excecoes & (excecoes - 1);
      const unsigned terceira_em_diante = segunda_em_diante & (segunda_em_diante - 1);
      const unsigned ultimo = palavra::alem >> 1;
      if ((outros | terceira_em_diante | (iniciais & ultimo)) != 0) break;
      std::size_t de = 0;
      for (const unsigned m : {excecoes, segunda_em_diante}) {
        // Sem exceção, q é 16 e `ha` zera os avanços: contas no lugar de
        // desvios, que o processador erraria a cada bloco.
        const std::size_t q = palavra::primeiro(m);
        const std::size_t ha = m != 0;
        const std::size_t e_lf = (lf >> q) & 1;
        palavra::guardar_bloco(bloco.data() + k, palavra::carregar_bloco(p + de));
        k += (q - de) * ha;
        // O primeiro byte que sai: CR, se é LF; senão o do caractere.
        const unsigned caractere = p[q + 1] + ((p[q] & 1) << 6);
        const unsigned so_se_lf = 0u - static_cast<unsigned>(e_lf);
        bloco[k] = static_cast<unsigned char>(caractere ^ ((caractere ^ '\r') & so_se_lf));
        bloco[k + 1] = '\n';
        k += (1 + e_lf) * ha;
        de += (q + 2 - e_lf - de) * ha;
      }
      palavra::guardar_bloco(bloco.data() + k, palavra::carregar_bloco(p + de));
      k += palavra::tamanho - de;
      p += palavra::tamanho;
    }
    if (p == fim) break;
    // O que sobra põe no bloco, por volta, a cópia de um bloco de 16 bytes,
    // ou até 15 bytes ASCII dele seguidos de CR LF: no máximo 17 bytes.
    if (k > tamanho_bloco - palavra::tamanho - 1) despejar();
    if (fim - p >= static_cast<std::ptrdiff_t>(palavra::tamanho)) {
      // Os bytes ASCII até o primeiro LF ou caractere de mais de um byte
      // saem como estão; o bloco inteiro é copiado e só conta o que valeu.
      const palavra::bloco b = palavra::carregar_bloco(p);
      const unsigned n = palavra::primeiro(palavra::altos(b) | palavra::iguais(b, '\n'));
      palavra::guardar_bloco(bloco.data() + k, b);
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
