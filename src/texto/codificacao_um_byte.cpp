#include "texto/codificacao_um_byte.hpp"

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

void codificar_com_tabela(const tabela& t, std::string_view texto,
                          const std::function<void(std::string_view)>& escrever) {
  // Uma só área para o processo todo: a memória é tocada uma vez, não a cada arquivo.
  static unsigned char area[tamanhos::area_saida];
  const auto& laco = implementacao::atual();
  static_assert(tamanhos::area_saida >= 200, "a área de saída cabe a margem dos laços");
  const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  std::size_t k = 0;
  const auto despejar = [&] {
    escrever({reinterpret_cast<const char*>(area), k});
    k = 0;
  };
  while (i < n) {
    if (sizeof area - k < laco.margem_saida) despejar();
    laco.codificar(t, inicio, n, &i, area, sizeof area, &k);
    if (i == n) break;
    // Um caractere que o laço deixou (um LF sai CR LF: dois bytes).
    if (sizeof area - k < 2) despejar();
    if (inicio[i] == '\n') {
      area[k++] = '\r';
      area[k++] = '\n';
      ++i;
    } else {
      const auto* p = inicio + i;
      area[k++] = static_cast<unsigned char>(byte_de(t, utf8::ler_ponto_codigo(p)));
      i = static_cast<std::size_t>(p - inicio);
    }
  }
  if (k > 0) despejar();
}

}  // namespace pagina_codigo
