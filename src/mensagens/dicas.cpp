#include "mensagens/dicas.hpp"

#include "mensagens/letras_ansi.hpp"

namespace dicas {

namespace {

// Quantos pares de bytes do começo, no mínimo, para reconhecer UTF-16 sem
// marca: com menos, os 00 alternados podem ser acaso.
constexpr std::size_t pares_minimos = 4;

}  // namespace

std::optional<codificacao> parece_utf16(std::string_view inicio) {
  if (inicio.starts_with("\xFF\xFE")) return codificacao::utf16_le_com_bom;
  if (inicio.starts_with("\xFE\xFF")) return codificacao::utf16_be_com_bom;
  const std::size_t pares = inicio.size() / 2;
  if (pares < pares_minimos) return std::nullopt;
  std::size_t zeros_pares = 0;    // nas posições 0, 2, 4...
  std::size_t zeros_impares = 0;  // nas posições 1, 3, 5...
  for (std::size_t i = 0; i < 2 * pares; i += 2) {
    zeros_pares += inicio[i] == '\0';
    zeros_impares += inicio[i + 1] == '\0';
  }
  // Claramente: três quartos dos bytes de um lado são 00, e quase nenhum do
  // outro.
  const auto muitos = [&](std::size_t zeros) { return 4 * zeros >= 3 * pares; };
  const auto poucos = [&](std::size_t zeros) { return 8 * zeros <= pares; };
  if (muitos(zeros_impares) && poucos(zeros_pares)) return codificacao::utf16_le;
  if (muitos(zeros_pares) && poucos(zeros_impares)) return codificacao::utf16_be;
  return std::nullopt;
}

std::optional<dica> para_utf8_invalido(const erro_utf8& erro) {
  if (const auto utf16 = parece_utf16(erro.inicio)) return dica{*utf16, {}, {}, erro.pagina};
  // Uma sequência cortada pelo fim do arquivo: um texto UTF-8 que acaba no
  // meio de um caractere, se o que vem antes já é UTF-8 de vários bytes ou
  // se ela já tem os bytes de continuação. Um só byte inicial no fim de um
  // texto sem nenhum outro (o "é" de "café" na página ANSI) pode ser dos
  // dois; a dica da página ANSI, adiante, diz qual letra ele é.
  if (erro.tipo == utf8::tipo_erro::sequencia_cortada && erro.no_fim_do_arquivo &&
      (erro.varios_bytes_antes || erro.bytes.size() > 1)) {
    return dica{codificacao::cortado_no_fim, {}, {}, erro.pagina};
  }
  // Um texto com UTF-8 de vários bytes antes do erro não está na página
  // ANSI, mesmo que o trecho recusado esteja (um trecho dela colado no meio).
  if (erro.varios_bytes_antes) return std::nullopt;
  if (auto letras = letras_ansi::como_letras(erro.trecho, erro.bytes.size(), erro.pagina)) {
    return dica{codificacao::pagina_ansi, erro.trecho.substr(0, letras->bytes),
                std::move(letras->texto), erro.pagina};
  }
  return std::nullopt;
}

}  // namespace dicas
