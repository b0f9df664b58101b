#include "arquivo_texto.hpp"

#include "falha.hpp"
#include "pagina_codigo.hpp"
#include "utf8.hpp"

texto_decodificado ler_arquivo_utf8(const std::filesystem::path& caminho) {
  sistema::arquivo_lido lido = sistema::ler_arquivo_inteiro(caminho);
  const auto r = utf8::decodificar_no_lugar(lido.dados.dados(), lido.tamanho);
  if (r.erro) {
    // A linha e a coluna só são contadas aqui, quando há erro: o trecho já
    // normalizado antes dele diz onde ele está.
    const char* dados = lido.dados.dados();
    throw falha(caminho, erro_utf8{r.erro->tipo, r.erro->deslocamento,
                                   std::string(dados + r.erro->deslocamento, r.erro->comprimento),
                                   utf8::posicao_apos({dados, r.tamanho})});
  }
  return {std::move(lido.dados), r.tamanho, lido.identidade};
}

void gravar_arquivo_ansi(const std::filesystem::path& caminho, const texto_decodificado& conteudo,
                         saidas::pasta& destino, const std::filesystem::path& caminho_entrada) {
  const std::string_view texto = conteudo.texto();
  if (const auto faltante = pagina_codigo::procurar_sem_equivalente(texto)) {
    throw falha(caminho,
                erro_sem_equivalente{faltante->ponto_codigo, pagina_codigo::numero_ansi(),
                                     utf8::posicao_apos(texto.substr(0, faltante->deslocamento))});
  }
  saidas::gravacao saida(destino, caminho, caminho_entrada);
  pagina_codigo::codificar(texto, [&](std::string_view bloco) { saida.escrever(bloco); });
  saida.concluir();
}
