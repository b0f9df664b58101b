// A entrada do programa e a conversão de todos os arquivos .txt da pasta
// "entrada" para a pasta "saida".
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "arquivo_texto.hpp"
#include "console.hpp"
#include "diagnostico.hpp"
#include "interrupcao.hpp"
#include "nomes.hpp"
#include "pastas.hpp"
#include "saidas.hpp"
#include "sistema_arquivos.hpp"

namespace fs = std::filesystem;

namespace {

// Se o nome, em minúsculas, termina em ".txt". Nenhum caractere além de 'T' e
// 'X' tem 't' ou 'x' por minúscula, e nenhum tem '.', e a única minúscula de
// mais de um caractere (a de U+0130) não termina em nenhum deles: comparar os
// quatro últimos bytes sem distinguir maiúsculas ASCII é exatamente a
// comparação do nome inteiro em minúsculas Unicode.
bool termina_em_txt(const fs::path& nome) {
  const auto& s = nome.native();
  if (s.size() < 4) return false;
  const auto fim = s.size() - 4;
  const auto minuscula = [](auto c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
  return s[fim] == '.' && minuscula(s[fim + 1]) == 't' && minuscula(s[fim + 2]) == 'x' &&
         minuscula(s[fim + 3]) == 't';
}

}  // namespace

void converter_arquivos_utf8_para_ansi(const fs::path& pasta_entrada, const fs::path& pasta_saida) {
  pastas::preparar_pasta(pasta_entrada);
  pastas::preparar_pasta(pasta_saida);
  const std::vector<sistema::entrada_pasta> entradas = pastas::listar_pasta(pasta_entrada);
  saidas::pasta destino(pasta_saida, pasta_entrada, entradas);
  for (const sistema::entrada_pasta& entrada : entradas) {
    const fs::path& nome_arquivo = entrada.nome;
    // O nome vem antes do exame: uma entrada que não é candidata nunca
    // encerra a execução, nem quando o sistema se recusa a examiná-la.
    if (!termina_em_txt(nome_arquivo)) continue;
    const fs::path caminho_entrada = pasta_entrada / nome_arquivo;
    const auto aberta = com_caminho(
        caminho_entrada, [&] { return pastas::abrir_entrada(caminho_entrada, entrada.regular); });
    if (!aberta) continue;
    const texto_decodificado conteudo =
        com_caminho(caminho_entrada, [&] { return ler_arquivo_utf8(caminho_entrada, *aberta); });
    const fs::path caminho_saida = pasta_saida / nome_arquivo;
    com_caminho(caminho_entrada, [&] { gravar_arquivo_ansi(caminho_saida, conteudo, destino); });
    console::escrever_linha_saida("Convertido: " + nomes::mostrar(nome_arquivo) + " → " +
                                  nomes::mostrar(caminho_saida));
  }
}

int main() {
  interrupcao::instalar();
  try {
    converter_arquivos_utf8_para_ansi("entrada", "saida");
    console::escrever_linha_saida(
        "Conversão concluída. Certifique-se de colocar os arquivos UTF-8 na pasta 'entrada'.");
    console::descarregar();
    console::aguardar_se_janela_propria();
    return 0;
  } catch (const falha& f) {
    console::escrever_linha_erro(diagnostico::descrever(f));
  } catch (const std::bad_alloc&) {
    console::escrever_linha_erro(diagnostico::descrever_sem_memoria());
  } catch (const std::exception& e) {
    console::escrever_linha_erro(diagnostico::descrever_inesperada(e.what()));
  }
  console::aguardar_se_janela_propria();
  return 1;
}
