#include "texto/codificacao_dois_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tamanhos.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/palavra.hpp"
#include "texto/tabela_um_byte.hpp"
#include "texto/utf8.hpp"

namespace pagina_codigo {

namespace {

// Uma tabela de um byte sem caractere algum: com ela, a procura dos laços em
// blocos atravessa o ASCII e para no primeiro caractere de fora dele.
constexpr tabela so_ascii{};

// Um trecho ASCII adiante só volta ao laço em blocos se tem ao menos este
// tamanho (o maior bloco dos laços): assim o laço sempre avança.
constexpr std::size_t trecho_para_o_laco = 64;

bool oito_ascii(const unsigned char* p) {
  return (palavra::carregar(p) & palavra::repetir(0x80)) == 0;
}

// Um só bloco de saída para o processo todo, como na codificação de um byte.
unsigned char bloco[tamanhos::bloco_saida];

}  // namespace

std::unique_ptr<tabela_dois_bytes> construir_tabela_dois_bytes(const bool (&inicial)[256],
                                                               const decodificador& decodificar,
                                                               const codificador& codificar) {
  auto t = std::make_unique<tabela_dois_bytes>();
  // O caractere da sequência, se o codificador o devolve exatamente a ela.
  const auto ida_e_volta = [&](const unsigned char* sequencia,
                               std::size_t n) -> std::optional<char16_t> {
    const std::optional<char16_t> c = decodificar(sequencia, n);
    if (!c) return std::nullopt;
    unsigned char volta[4];
    if (codificar(*c, volta) != n || std::memcmp(volta, sequencia, n) != 0) return std::nullopt;
    return c;
  };
  for (unsigned b = 0; b < 0x100; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (inicial[b]) {
      if (b < 0x80) return nullptr;
      for (unsigned segundo = 1; segundo < 0x100; ++segundo) {
        const unsigned char par[2] = {byte, static_cast<unsigned char>(segundo)};
        const std::optional<char16_t> c = ida_e_volta(par, 2);
        if (c && *c >= 0x80) t->bytes_de[*c] = static_cast<std::uint16_t>(b | (segundo << 8));
      }
      continue;
    }
    const std::optional<char16_t> c = ida_e_volta(&byte, 1);
    if (b < 0x80) {
      if (c != static_cast<char16_t>(b)) return nullptr;
    } else if (c && *c >= 0x80) {
      t->bytes_de[*c] = static_cast<std::uint16_t>(b);
    }
  }
  return t;
}

std::optional<sem_equivalente> procurar_com_tabela_dois_bytes(const tabela_dois_bytes& t,
                                                              std::string_view texto) {
  const auto& laco = implementacao::atual();
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t antes = i;
    i = laco.procurar(so_ascii, p, n, i);
    // Dali, caractere a caractere, até um trecho ASCII que o laço atravessa;
    // se o laço não avançou (um caractere de quatro bytes no bloco), só
    // depois de um trecho inteiro.
    const std::size_t volta = i == antes ? i + trecho_para_o_laco : i;
    while (i < n) {
      const unsigned c = p[i];
      if (c < 0x80) {
        if (i >= volta && n - i >= trecho_para_o_laco && oito_ascii(p + i)) break;
        ++i;
        continue;
      }
      const auto* q = p + i;
      const char32_t cp = utf8::ler_ponto_codigo(q);
      if (cp > 0xFFFF || t.bytes_de[cp] == 0) return sem_equivalente{i, cp};
      i = static_cast<std::size_t>(q - p);
    }
  }
  return std::nullopt;
}

texto_conferido decodificar_e_procurar_com_tabela_dois_bytes(const tabela_dois_bytes& t,
                                                             char* dados, std::size_t n) {
  // O pedaço decodificado ainda está no cache quando a procura passa por ele.
  texto_conferido r{utf8::decodificar_no_lugar(dados, n), std::nullopt};
  if (!r.decodificacao.erro) {
    r.faltante = procurar_com_tabela_dois_bytes(t, {dados, r.decodificacao.tamanho});
  }
  return r;
}

void codificar_com_tabela_dois_bytes(const tabela_dois_bytes& t, std::string_view texto,
                                     const std::function<void(std::string_view)>& escrever) {
  // Cada volta do laço grava no máximo oito bytes.
  constexpr std::size_t margem = 8;
  static_assert(sizeof bloco > margem, "o bloco de saída cabe uma volta do laço");
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t k = 0;
    while (i < n && sizeof bloco - k >= margem) {
      const unsigned c = p[i];
      if (c < 0x80) {
        // Oito bytes ASCII sem LF de uma vez; senão um.
        if (n - i >= 8) {
          const std::uint64_t w = palavra::carregar(p + i);
          if (palavra::nao_ascii_ou_igual(w, '\n') == 0) {
            std::memcpy(bloco + k, &w, sizeof w);
            i += 8;
            k += 8;
            continue;
          }
        }
        if (c == '\n') bloco[k++] = '\r';
        bloco[k++] = static_cast<unsigned char>(c);
        ++i;
        continue;
      }
      unsigned cp;
      if (c < 0xE0) {
        cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
        i += 2;
      } else if (c < 0xF0) {
        cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3F);
        i += 3;
      } else {
        cp = 0;  // fora do plano básico: nunca tem equivalente
      }
      // Os dois bytes sempre gravados, sem desvio; o segundo só conta se há.
      const unsigned bytes = t.bytes_de[cp];
      if (bytes == 0) {
        throw std::logic_error(
            "caractere sem equivalente na página de dois bytes depois de "
            "conferido o texto");
      }
      bloco[k] = static_cast<unsigned char>(bytes);
      bloco[k + 1] = static_cast<unsigned char>(bytes >> 8);
      k += 1 + (bytes > 0xFF);
    }
    escrever({reinterpret_cast<const char*>(bloco), k});
  }
}

void copiar_com_crlf(std::string_view texto,
                     const std::function<void(std::string_view)>& escrever) {
  const char* p = texto.data();
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  const auto despejar = [&] {
    escrever({reinterpret_cast<const char*>(bloco), k});
    k = 0;
  };
  while (i < n) {
    const auto* lf = static_cast<const char*>(std::memchr(p + i, '\n', n - i));
    const std::size_t fim = lf != nullptr ? static_cast<std::size_t>(lf - p) : n;
    while (i < fim) {
      if (k == sizeof bloco) despejar();
      const std::size_t q = std::min(fim - i, sizeof bloco - k);
      std::memcpy(bloco + k, p + i, q);
      i += q;
      k += q;
    }
    if (lf != nullptr) {
      if (sizeof bloco - k < 2) despejar();
      bloco[k++] = '\r';
      bloco[k++] = '\n';
      ++i;
    }
  }
  if (k > 0) despejar();
}

}  // namespace pagina_codigo
