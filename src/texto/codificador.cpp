/*
 * Sends each operation to the routine for the form held in the variant, together with the block
 * loops given at construction. The table forms convert through a single routine, while the UTF-8
 * copy and the system converter decode, search and encode in turn, stopping at the first step that
 * reports a failure. The codificador itself is never modified; results go into the caller's
 * buffers and the returned value.
 */
#include "texto/codificador.hpp"

#include <stdexcept>

#include "texto/codificacao_dois_bytes.hpp"
#include "texto/codificacao_um_byte.hpp"

namespace pagina_codigo {

namespace {

// Um caso para cada forma de codificar, num std::visit.
template <class... F>
struct casos : F... {
  using F::operator()...;
};
template <class... F>
casos(F...) -> casos<F...>;

// Runs before anything is decoded or written, because the table and copy encoders get only the
// output pointer and cannot check its size.
void exigir_capacidade(const area_conversao& area, std::size_t n) {
  if (area.capacidade() < area_conversao::capacidade_para(n)) {
    throw std::logic_error("a área de conversão não cabe o texto");
  }
}

}  // namespace

conversao codificador::converter(char* dados, std::size_t n, const area_conversao& area) const {
  exigir_capacidade(area, n);
  const implementacao::funcoes& laco = *laco_;
  // The two table forms match their own lambdas exactly, which beats the generic one; a form added
  // to the variant without its own lambda would also land there.
  conversao r = std::visit(
      casos{
          [&](const um_byte& f) { return converter_pedaco_com_tabela(laco, *f.t, dados, n, area); },
          [&](const dois_bytes& f) {
            return converter_pedaco_com_tabela_dois_bytes(laco, *f.t, dados, n, area);
          },
          [&](const auto&) {
            // Sem laço direto: decodificar e conferir, e só sem falha
            // codificar.
            conversao c{decodificar_e_procurar(dados, n)};
            if (!c.decodificacao.erro && !c.faltante) {
              // Uses the decoded size, not n, since normalizing line ends can shorten the text: a
              // CR LF b goes from 4 bytes to 3.
              c.escritos = codificar({dados, c.decodificacao.tamanho}, area);
            }
            return c;
          }},
      forma_);
  // An error's offset counts bytes as read. A character without equivalent is located in the
  // normalized text instead, so it does not shorten lidos, which stays n.
  r.lidos = r.decodificacao.erro ? r.decodificacao.erro->deslocamento : n;
  return r;
}

texto_conferido codificador::decodificar_e_procurar(char* dados, std::size_t n) const {
  const implementacao::funcoes& laco = *laco_;
  return std::visit(
      casos{
          [&](const um_byte& f) { return decodificar_e_procurar_com_tabela(laco, *f.t, dados, n); },
          [&](const dois_bytes& f) {
            return decodificar_e_procurar_com_tabela_dois_bytes(laco, *f.t, dados, n);
          },
          [&](const auto&) {
            texto_conferido c{decodificar(dados, n), std::nullopt};
            // The search needs valid UTF-8, so an error leaves faltante empty, as on the table
            // paths.
            if (!c.decodificacao.erro) c.faltante = procurar({dados, c.decodificacao.tamanho});
            return c;
          }},
      forma_);
}

std::optional<sem_equivalente> codificador::procurar(std::string_view texto) const {
  const implementacao::funcoes& laco = *laco_;
  return std::visit(
      casos{[&](const um_byte& f) { return procurar_com_tabela(laco, *f.t, texto); },
            [&](const dois_bytes& f) { return procurar_com_tabela_dois_bytes(laco, *f.t, texto); },
            [](const copia_utf8&) -> std::optional<sem_equivalente> { return std::nullopt; },
            [&](const pelo_sistema& f) { return f.c->procurar(texto); }},
      forma_);
}

bool codificador::tem(char32_t caractere) const {
  std::string texto;
  utf8::acrescentar(texto, caractere);
  return !procurar(texto);
}

std::size_t codificador::codificar(std::string_view texto, const area_conversao& area) const {
  exigir_capacidade(area, texto.size());
  unsigned char* const saida = area.saida();
  return std::visit(
      casos{
          [&](const um_byte& f) { return codificar_com_tabela(*laco_, *f.t, texto, saida); },
          [&](const dois_bytes& f) { return codificar_com_tabela_dois_bytes(*f.t, texto, saida); },
          [&](const copia_utf8&) { return copiar_com_crlf(texto, saida); },
          [&](const pelo_sistema& f) { return f.c->codificar(texto, saida, area.capacidade()); }},
      forma_);
}

}  // namespace pagina_codigo
