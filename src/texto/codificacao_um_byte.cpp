#include "texto/codificacao_um_byte.hpp"

#include <algorithm>
#include <cstring>

#include "tamanhos.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/utf8.hpp"

namespace pagina_codigo {

namespace {

// O byte de cp na tabela, ou -1 se não há.
int byte_de(const tabela& t, char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp > 0xFFFF || t.byte_de[cp] == 0) return -1;
  return t.byte_de[cp];
}

}  // namespace

std::optional<sem_equivalente> procurar_com_tabela(const tabela& t, std::string_view texto) {
  const auto& laco = implementacao::atual();
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  while (true) {
    // Os blocos até um caractere que pede exame, e ele, um a um.
    i = laco.procurar(t, inicio, n, i);
    if (i >= n) return std::nullopt;
    const auto* p = inicio + i;
    const char32_t cp = utf8::ler_ponto_codigo(p);
    if (byte_de(t, cp) < 0) return sem_equivalente{i, cp};
    i = static_cast<std::size_t>(p - inicio);
  }
}

texto_conferido decodificar_e_procurar_com_tabela(const tabela& t, char* dados, std::size_t n) {
  const auto& laco = implementacao::atual();
  std::optional<sem_equivalente> faltante;
  // Até o primeiro caractere sem equivalente, os blocos são conferidos ao
  // serem validados; depois dele, só validados.
  const auto r = utf8::conduzir(
      reinterpret_cast<unsigned char*>(dados), n,
      [&](unsigned char* d, std::size_t tamanho, std::size_t* i, std::size_t* j) {
        if (faltante) {
          laco.decodificar(d, tamanho, i, j);
        } else {
          laco.decodificar_e_procurar(t, d, tamanho, i, j);
        }
      },
      [&](char32_t cp, std::size_t j) {
        if (!faltante && byte_de(t, cp) < 0) faltante = sem_equivalente{j, cp};
      });
  if (r.erro) faltante.reset();
  return {r, faltante};
}

namespace {

// Codifica texto[*i, n) em area[*k, capacidade) enquanto sobra nela ao menos
// a margem do laço; avança *i e *k.
void codificar_ate(const tabela& t, const unsigned char* texto, std::size_t n, std::size_t* pi,
                   unsigned char* area, std::size_t capacidade, std::size_t* pk) {
  const auto& laco = implementacao::atual();
  std::size_t i = *pi;
  std::size_t k = *pk;
  while (i < n && capacidade - k >= laco.margem_saida) {
    laco.codificar(t, texto, n, &i, area, capacidade, &k);
    if (i == n || capacidade - k < 2) break;
    // Um caractere que o laço deixou (um LF sai CR LF: dois bytes).
    if (texto[i] == '\n') {
      area[k++] = '\r';
      area[k++] = '\n';
      ++i;
    } else {
      const auto* p = texto + i;
      area[k++] = static_cast<unsigned char>(byte_de(t, utf8::ler_ponto_codigo(p)));
      i = static_cast<std::size_t>(p - texto);
    }
  }
  *pi = i;
  *pk = k;
}

}  // namespace

void codificar_com_tabela(const tabela& t, std::string_view texto,
                          const std::function<void(std::string_view)>& escrever) {
  // Uma só área para o processo todo: a memória é tocada uma vez, não a cada arquivo.
  static unsigned char area[tamanhos::area_saida];
  static_assert(tamanhos::area_saida >= 200, "a área de saída cabe a margem dos laços");
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  while (true) {
    codificar_ate(t, inicio, n, &i, area, sizeof area, &k);
    if (i == n) break;
    escrever({reinterpret_cast<const char*>(area), k});
    k = 0;
  }
  if (k > 0) escrever({reinterpret_cast<const char*>(area), k});
}

texto_conferido converter_pedaco_com_tabela(const tabela& t, char* dados, std::size_t n,
                                            const std::function<void(std::string_view)>& escrever) {
  // Os bytes do pedaço inteiro, que só saem depois de ele todo conferido.
  static unsigned char area[tamanhos::area_conversao];
  static unsigned char trecho[tamanhos::trecho_conversao];
  static_assert(tamanhos::trecho_conversao > 4, "o trecho cabe ao menos um caractere e o LF");
  const auto& laco = implementacao::atual();
  const auto em_duas_passagens = [&] {
    const texto_conferido c = decodificar_e_procurar_com_tabela(t, dados, n);
    if (!c.decodificacao.erro && !c.faltante) {
      codificar_com_tabela(t, {dados, c.decodificacao.tamanho}, escrever);
    }
    return c;
  };
  // Com qualquer tabela: o laço direto para onde não sabe seguir com ela.
  // Cada byte dá no máximo dois; a margem do laço sobra sempre.
  if (laco.converter == nullptr || n > (sizeof area - laco.margem_saida) / 2) {
    return em_duas_passagens();
  }
  const auto* p = reinterpret_cast<const unsigned char*>(dados);
  std::size_t i = 0;
  std::size_t j = 0;  // o tamanho do texto normalizado até i
  std::size_t k = 0;
  bool depois_de_trecho = false;
  while (true) {
    const std::size_t antes = i;
    laco.converter(t, p, n, &i, &j, area, sizeof area, &k);
    if (i >= n) break;
    if (depois_de_trecho && i - antes < tamanhos::trecho_conversao / 4) {
      // Um trecho exato logo seguido de outro: um texto em que os caracteres
      // que o laço não converte são frequentes, e as cópias só custariam. O
      // resto do pedaço vai pelo caminho exato no próprio lugar; o começo
      // continua como foi lido.
      texto_conferido c = decodificar_e_procurar_com_tabela(t, dados + i, n - i);
      if (c.decodificacao.erro || c.faltante) {
        // O começo (já conferido, sem falha) decodificado também, e o resto
        // logo depois dele: o pedaço como o caminho exato o deixa. Os bytes
        // a partir do erro ficam onde estavam.
        const texto_conferido comeco = decodificar_e_procurar_com_tabela(t, dados, i);
        std::memmove(dados + comeco.decodificacao.tamanho, dados + i, c.decodificacao.tamanho);
        if (c.decodificacao.erro) c.decodificacao.erro->deslocamento += i;
        if (c.faltante) c.faltante->deslocamento += comeco.decodificacao.tamanho;
        c.decodificacao.tamanho += comeco.decodificacao.tamanho;
        return c;
      }
      // Cabe sempre: cada byte dá no máximo dois, e a margem sobra.
      std::size_t feitos = 0;
      codificar_ate(t, p + i, c.decodificacao.tamanho, &feitos, area, sizeof area, &k);
      j += c.decodificacao.tamanho;
      break;
    }
    // O trecho que o laço deixou, pelo caminho exato numa cópia; ele acaba no
    // início de um caractere e nunca entre CR e LF (num texto válido), e o
    // laço segue depois dele. Um texto inválido cortado ali continua
    // inválido: o erro aparece num dos lados.
    std::size_t fim = std::min(n, i + tamanhos::trecho_conversao - 4);
    for (int passos = 0; passos < 3 && fim < n && (p[fim] & 0xC0) == 0x80; ++passos) ++fim;
    if (fim < n && p[fim - 1] == '\r' && p[fim] == '\n') ++fim;
    const std::size_t tamanho = fim - i;
    std::memcpy(trecho, p + i, tamanho);
    const texto_conferido c =
        decodificar_e_procurar_com_tabela(t, reinterpret_cast<char*>(trecho), tamanho);
    // Numa falha o pedaço, intacto, é refeito pelo caminho exato: as posições
    // contam do texto normalizado inteiro.
    if (c.decodificacao.erro || c.faltante) return em_duas_passagens();
    std::size_t feitos = 0;
    codificar_ate(t, trecho, c.decodificacao.tamanho, &feitos, area, sizeof area, &k);
    if (feitos < c.decodificacao.tamanho) return em_duas_passagens();
    j += c.decodificacao.tamanho;
    i = fim;
    depois_de_trecho = true;
  }
  if (k > 0) escrever({reinterpret_cast<const char*>(area), k});
  return {{j, std::nullopt}, std::nullopt};
}

}  // namespace pagina_codigo
