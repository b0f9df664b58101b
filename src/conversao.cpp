// A entrada do programa e a conversão de todos os arquivos .txt da pasta
// "entrada" para a pasta "saida".
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "arquivo_texto.hpp"
#include "entradas/pastas.hpp"
#include "mensagens/diagnostico.hpp"
#include "mensagens/falha.hpp"
#include "mensagens/nomes.hpp"
#include "saidas/andamento.hpp"
#include "saidas/console.hpp"
#include "saidas/grupo.hpp"
#include "saidas/pasta_saida.hpp"
#include "saidas/temporario.hpp"
#include "sistema/arquivos.hpp"
#include "sistema/interrupcao.hpp"
#include "texto/area_conversao.hpp"
#include "texto/blocos/implementacao.hpp"
#include "texto/codificador.hpp"

namespace fs = std::filesystem;

// O que uma execução guarda das pastas: a listagem da entrada, a pasta de
// saída e o grupo das saídas que esperam o nome. Vive na entrada do programa,
// além da conversão: quando uma falha sobe, as saídas convertidas antes dela
// ainda são nomeadas e relatadas antes do diagnóstico.
struct execucao {
  std::vector<sistema::entrada_pasta> entradas;
  std::optional<saidas::pasta> destino;
  std::optional<saidas::grupo> pendentes;
};

void converter_arquivos_utf8_para_ansi(const fs::path& pasta_entrada, const fs::path& pasta_saida,
                                       execucao& x) {
  // A implementação dos laços em blocos (a que o ambiente pede, ou a melhor
  // que o processador tem) e o codificador da página ANSI, escolhidos uma vez
  // para a execução inteira, antes de tocar nas pastas.
  const pagina_codigo::codificador codificador = pagina_codigo::codificador_ansi(
      implementacao::escolher(std::getenv(implementacao::variavel_ambiente)));
  pastas::preparar_pasta(pasta_entrada);
  pastas::preparar_pasta(pasta_saida);
  x.entradas = pastas::listar_pasta(pasta_entrada);
  x.destino.emplace(pasta_saida, pasta_entrada, x.entradas);
  saidas::grupo& pendentes = x.pendentes.emplace(*x.destino);
  area_leitura leitura;
  const area_conversao conversao;
  for (const sistema::entrada_pasta& entrada : x.entradas) {
    const fs::path& nome_arquivo = entrada.nome;
    // O nome vem antes do exame: uma entrada que não é candidata nunca
    // encerra a execução, nem quando o sistema se recusa a examiná-la.
    if (!pastas::candidata(nome_arquivo)) continue;
    // Um nome com um separador de caminho (no Windows, \ ou :, vindos de uma
    // pasta do Linux ou de um compartilhamento) levaria a outro lugar: a
    // falha o mostra acrescentado à pasta, nunca interpretado como caminho.
    if (!pastas::nome_simples(nome_arquivo)) {
      fs::path como_listado = pasta_entrada;
      como_listado += fs::path::preferred_separator;
      como_listado += nome_arquivo;
      throw falha(como_listado, erro_nome_invalido{});
    }
    const fs::path caminho_entrada = pasta_entrada / nome_arquivo;
    auto aberta = com_caminho(
        caminho_entrada, [&] { return pastas::abrir_entrada(caminho_entrada, entrada.regular); });
    if (!aberta) continue;
    leitor_utf8 texto = com_caminho(caminho_entrada, [&] {
      return ler_arquivo_utf8(caminho_entrada, std::move(aberta->arquivo), aberta->estado, leitura);
    });
    const fs::path caminho_saida = pasta_saida / nome_arquivo;
    pendentes.antes_de_converter(aberta->estado.tamanho);
    std::unique_ptr<saidas::temporario> saida = com_caminho(caminho_entrada, [&] {
      // Num arquivo longo, o nome e quanto já foi lido, numa linha passageira
      // que some antes da linha dele.
      saidas::andamento andamento(nome_arquivo, aberta->estado.tamanho);
      return escrever_arquivo_ansi(caminho_saida, texto, codificador, conversao, *x.destino,
                                   andamento);
    });
    pendentes.acrescentar(std::move(saida), "Convertido: " + nomes::mostrar(nome_arquivo) + " → " +
                                                nomes::mostrar(caminho_saida));
  }
  // Antes da mensagem de fecho, toda saída está no dispositivo.
  pendentes.terminar();
}

int main() {
  console::preparar();
  sistema::interrupcao::instalar();
  execucao x;
  // Toda falha de uma entrada nomeia o caminho dela ou o da sua saída, de
  // mesmo nome: o que ficou na pasta de saída com esse nome, se é de antes
  // desta execução, é nomeado no diagnóstico.
  const auto descrever = [&x](const falha& f) {
    return diagnostico::descrever(
        f, saidas::temporario::nao_removido(),
        x.destino ? x.destino->saida_antiga(f.caminho().filename()) : std::nullopt);
  };
  // As saídas convertidas antes de uma falha são nomeadas e relatadas antes
  // dela; se uma delas falha ao receber o nome, essa falha é a primeira da
  // execução, e é ela a relatada.
  const auto relatar = [&](const auto& redigir) {
    try {
      if (x.pendentes) x.pendentes->concluir();
      console::escrever_linha_erro(redigir());
    } catch (const falha& anterior) {
      console::escrever_linha_erro(descrever(anterior));
    } catch (...) {
      console::escrever_linha_erro(redigir());
    }
  };
  try {
    converter_arquivos_utf8_para_ansi("entrada", "saida", x);
    console::escrever_linha_saida(
        "Conversão concluída. Certifique-se de colocar os arquivos UTF-8 na pasta 'entrada'.");
    console::descarregar();
    console::aguardar_se_janela_propria();
    return 0;
  } catch (const falha& f) {
    relatar([&] { return descrever(f); });
  } catch (const implementacao::pedido_invalido& e) {
    console::escrever_linha_erro(std::string("utf8_para_ansi: ") + e.what());
  } catch (const std::bad_alloc&) {
    relatar([] { return diagnostico::descrever_sem_memoria(); });
  } catch (const std::exception& e) {
    relatar([&] { return diagnostico::descrever_inesperada(e.what()); });
  }
  console::aguardar_se_janela_propria();
  return 1;
}
