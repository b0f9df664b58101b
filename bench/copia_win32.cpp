// O piso da medição no Windows: para cada arquivo regular *.txt de "entrada",
// lê o arquivo inteiro com ReadFile e o grava inteiro em "saida" com
// WriteFile, sem decodificar nada. Só a API do sistema, como o conversor.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool copiar(const std::wstring& de, const std::wstring& para) {
  HANDLE entrada = CreateFileW(de.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (entrada == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER tamanho;
  GetFileSizeEx(entrada, &tamanho);
  std::vector<char> dados(static_cast<std::size_t>(tamanho.QuadPart));
  std::size_t lidos = 0;
  while (lidos < dados.size()) {
    DWORD n = 0;
    const DWORD pedido = static_cast<DWORD>(std::min<std::size_t>(dados.size() - lidos, 1u << 30));
    if (!ReadFile(entrada, dados.data() + lidos, pedido, &n, nullptr) || n == 0) break;
    lidos += n;
  }
  CloseHandle(entrada);
  HANDLE saida = CreateFileW(para.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (saida == INVALID_HANDLE_VALUE) return false;
  std::size_t gravados = 0;
  while (gravados < lidos) {
    DWORD n = 0;
    const DWORD pedido = static_cast<DWORD>(std::min<std::size_t>(lidos - gravados, 1u << 30));
    if (!WriteFile(saida, dados.data() + gravados, pedido, &n, nullptr)) break;
    gravados += n;
  }
  CloseHandle(saida);
  return gravados == lidos;
}

}  // namespace

int main() {
  CreateDirectoryW(L"saida", nullptr);
  WIN32_FIND_DATAW achado;
  HANDLE busca = FindFirstFileW(L"entrada\\*.txt", &achado);
  if (busca == INVALID_HANDLE_VALUE) return 0;
  int falhas = 0;
  do {
    if (achado.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring nome = achado.cFileName;
    if (!copiar(L"entrada\\" + nome, L"saida\\" + nome)) ++falhas;
  } while (FindNextFileW(busca, &achado));
  FindClose(busca);
  std::printf("Cópia concluída.\n");
  return falhas == 0 ? 0 : 1;
}
