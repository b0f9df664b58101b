// O piso da medição: a parte de entrada e saída do conversor e nada mais.
// Lista "entrada" uma vez e, para cada arquivo regular *.txt, lê o arquivo
// inteiro numa std::string e o grava inteiro em "saida", com uma linha por
// arquivo, sem decodificar nem codificar coisa alguma. O que o conversor gasta
// acima disto é o preço da conversão.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool termina_em_txt(const std::string& nome) {
  if (nome.size() < 4) return false;
  std::string fim = nome.substr(nome.size() - 4);
  for (char& c : fim) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return fim == ".txt";
}

std::string ler_inteiro(const fs::path& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::string conteudo(fs::file_size(caminho), '\0');
  arquivo.read(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  if (!arquivo) throw std::runtime_error("não foi possível ler " + caminho.string());
  return conteudo;
}

void gravar_inteiro(const fs::path& caminho, const std::string& conteudo) {
  std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
  arquivo.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  arquivo.close();
  if (!arquivo) throw std::runtime_error("não foi possível gravar " + caminho.string());
}

}  // namespace

int main() {
  try {
    const fs::path pasta_entrada = "entrada";
    const fs::path pasta_saida = "saida";
    fs::create_directories(pasta_entrada);
    fs::create_directories(pasta_saida);
    for (const fs::directory_entry& entrada : fs::directory_iterator(pasta_entrada)) {
      const fs::path nome_arquivo = entrada.path().filename();
      if (!entrada.is_regular_file() || !termina_em_txt(nome_arquivo.string())) continue;
      const std::string conteudo = ler_inteiro(entrada.path());
      const fs::path caminho_saida = pasta_saida / nome_arquivo;
      gravar_inteiro(caminho_saida, conteudo);
      std::cout << "Copiado: " << nome_arquivo.string() << " → " << caminho_saida.string() << '\n';
    }
    std::cout << "Cópia concluída.\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
