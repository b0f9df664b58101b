#include "arquivo_texto.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "mensagens/falha.hpp"
#include "saidas/temporario.hpp"
#include "texto/pagina_codigo.hpp"
#include "texto/utf8.hpp"

texto_decodificado ler_arquivo_utf8(const std::filesystem::path& caminho,
                                    const pastas::entrada_aberta& aberta) {
  sistema::arquivo_lido lido =
      sistema::ler_arquivo_inteiro(caminho, aberta.descritor, aberta.tamanho);
  // O começo do arquivo como foi lido, antes que a normalização o mude, para
  // que o diagnóstico reconheça um arquivo em UTF-16.
  std::array<char, amostra_inicio> inicio;
  const std::size_t tamanho_inicio = std::min(lido.tamanho, inicio.size());
  std::memcpy(inicio.data(), lido.dados.dados(), tamanho_inicio);
  const auto r = utf8::decodificar_no_lugar(lido.dados.dados(), lido.tamanho);
  if (r.erro) {
    // A linha e a coluna só são contadas aqui, quando há erro: o trecho já
    // normalizado antes dele diz onde ele está.
    const char* dados = lido.dados.dados();
    const std::size_t d = r.erro->deslocamento;
    throw falha(
        caminho,
        erro_utf8{r.erro->tipo, std::string(dados + d, r.erro->comprimento),
                  utf8::posicao_apos({dados, r.tamanho}),
                  std::string(inicio.data(), tamanho_inicio),
                  std::string(dados + d, std::min(lido.tamanho - d,
                                                  std::max(amostra_trecho, r.erro->comprimento)))});
  }
  return {std::move(lido.dados), r.tamanho, caminho};
}

void gravar_arquivo_ansi(const std::filesystem::path& caminho, const texto_decodificado& conteudo,
                         saidas::pasta& destino) {
  const std::string_view texto = conteudo.texto();
  if (const auto faltante = pagina_codigo::procurar_sem_equivalente(texto)) {
    throw falha(caminho,
                erro_sem_equivalente{faltante->ponto_codigo, pagina_codigo::numero_ansi(),
                                     utf8::posicao_apos(texto.substr(0, faltante->deslocamento)),
                                     conteudo.caminho()});
  }
  saidas::temporario saida(destino.caminho(), caminho);
  pagina_codigo::codificar(texto, [&](std::string_view bloco) { saida.escrever(bloco); });
  destino.manter(saida);
}
