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

std::optional<sem_equivalente> procurar_com_tabela(const implementacao::funcoes& laco,
                                                   const tabela& t, std::string_view texto) {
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

texto_conferido decodificar_e_procurar_com_tabela(const implementacao::funcoes& laco,
                                                  const tabela& t, char* dados, std::size_t n) {
  std::optional<sem_equivalente> faltante;
  // Até o primeiro caractere sem equivalente, os blocos são conferidos ao
  // serem validados; depois dele, só validados.
  const auto r = utf8::conduzir(
      reinterpret_cast<unsigned char*>(dados), n,
      [&](unsigned char* d, std::size_t tamanho, std::size_t* i, std::size_t* j) {
        const implementacao::avanco a =
            faltante ? laco.decodificar(d, tamanho, {*i, *j, 0})
                     : laco.decodificar_e_procurar(t, d, tamanho, {*i, *j, 0});
        *i = a.lidos;
        *j = a.normalizados;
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
void codificar_ate(const implementacao::funcoes& laco, const tabela& t, const unsigned char* texto,
                   std::size_t n, std::size_t* pi, unsigned char* area, std::size_t capacidade,
                   std::size_t* pk) {
  std::size_t i = *pi;
  std::size_t k = *pk;
  while (i < n && capacidade - k >= laco.margem_saida) {
    const implementacao::avanco a = laco.codificar(t, texto, n, {i, 0, k}, area, capacidade);
    i = a.lidos;
    k = a.gravados;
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

std::size_t codificar_com_tabela(const implementacao::funcoes& laco, const tabela& t,
                                 std::string_view texto, unsigned char* saida) {
  // Com dois bytes por byte do texto e a margem, o laço nunca para por falta
  // de lugar.
  static_assert(area_conversao::margem >= 200, "a área de saída cabe a margem dos laços");
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  codificar_ate(laco, t, reinterpret_cast<const unsigned char*>(texto.data()), n, &i, saida,
                area_conversao::capacidade_para(n), &k);
  return k;
}

conversao converter_pedaco_com_tabela(const implementacao::funcoes& laco, const tabela& t,
                                      char* dados, std::size_t n, const area_conversao& area_toda) {
  // Os bytes do pedaço inteiro, que só contam depois de ele todo conferido.
  unsigned char* const area = area_toda.saida();
  const std::size_t capacidade = area_toda.capacidade();
  unsigned char* const trecho = area_toda.trecho();
  static_assert(tamanhos::trecho_conversao > 4, "o trecho cabe ao menos um caractere e o LF");
  const auto em_duas_passagens = [&] {
    conversao c{decodificar_e_procurar_com_tabela(laco, t, dados, n)};
    if (!c.decodificacao.erro && !c.faltante) {
      c.escritos = codificar_com_tabela(laco, t, {dados, c.decodificacao.tamanho}, area);
    }
    return c;
  };
  // Com qualquer tabela: o laço direto para onde não sabe seguir com ela.
  // Cada byte dá no máximo dois; a margem do laço sobra sempre.
  const auto* p = reinterpret_cast<const unsigned char*>(dados);
  std::size_t i = 0;
  std::size_t j = 0;  // o tamanho do texto normalizado até i
  std::size_t k = 0;
  bool depois_de_trecho = false;
  while (true) {
    const std::size_t antes = i;
    const implementacao::avanco a = laco.converter(t, p, n, {i, j, k}, area, capacidade);
    i = a.lidos;
    j = a.normalizados;
    k = a.gravados;
    if (i >= n) break;
    if (depois_de_trecho && i - antes < tamanhos::trecho_conversao / 4) {
      // Um trecho exato logo seguido de outro: um texto em que os caracteres
      // que o laço não converte são frequentes, e as cópias só custariam. O
      // resto do pedaço vai pelo caminho exato no próprio lugar; o começo
      // continua como foi lido.
      conversao c{decodificar_e_procurar_com_tabela(laco, t, dados + i, n - i)};
      if (c.decodificacao.erro || c.faltante) {
        // O começo (já conferido, sem falha) decodificado também, e o resto
        // logo depois dele: o pedaço como o caminho exato o deixa. Os bytes
        // a partir do erro ficam onde estavam.
        const texto_conferido comeco = decodificar_e_procurar_com_tabela(laco, t, dados, i);
        std::memmove(dados + comeco.decodificacao.tamanho, dados + i, c.decodificacao.tamanho);
        if (c.decodificacao.erro) c.decodificacao.erro->deslocamento += i;
        if (c.faltante) c.faltante->deslocamento += comeco.decodificacao.tamanho;
        c.decodificacao.tamanho += comeco.decodificacao.tamanho;
        return c;
      }
      // Cabe sempre: cada byte dá no máximo dois, e a margem sobra.
      std::size_t feitos = 0;
      codificar_ate(laco, t, p + i, c.decodificacao.tamanho, &feitos, area, capacidade, &k);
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
        decodificar_e_procurar_com_tabela(laco, t, reinterpret_cast<char*>(trecho), tamanho);
    // Numa falha o pedaço, intacto, é refeito pelo caminho exato: as posições
    // contam do texto normalizado inteiro.
    if (c.decodificacao.erro || c.faltante) return em_duas_passagens();
    std::size_t feitos = 0;
    codificar_ate(laco, t, trecho, c.decodificacao.tamanho, &feitos, area, capacidade, &k);
    if (feitos < c.decodificacao.tamanho) return em_duas_passagens();
    j += c.decodificacao.tamanho;
    i = fim;
    depois_de_trecho = true;
  }
  conversao r{{{j, std::nullopt}, std::nullopt}};
  r.escritos = k;
  return r;
}

}  // namespace pagina_codigo
