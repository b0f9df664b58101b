// O piso da medição no Windows: para cada arquivo regular *.txt de "entrada",
// copia-o para "saida" em pedaços, por uma só área de 256 KiB reaproveitada
// de arquivo em arquivo (ReadFile e WriteFile), sem decodificar nada. Só a API
// do sistema, como o conversor.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD tamanho_area = 256 * 1024;

bool copiar(const std::wstring& de, const std::wstring& para, std::vector<char>& area) {
  HANDLE entrada = CreateFileW(de.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (entrada == INVALID_HANDLE_VALUE) return false;
  HANDLE saida = CreateFileW(para.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (saida == INVALID_HANDLE_VALUE) {
    CloseHandle(entrada);
    return false;
  }
  bool certo = true;
  for (;;) {
    DWORD lidos = 0;
    if (!ReadFile(entrada, area.data(), tamanho_area, &lidos, nullptr)) {
      certo = false;
      break;
    }
    if (lidos == 0) break;
    DWORD gravados = 0;
    while (gravados < lidos) {
      DWORD n = 0;
      if (!WriteFile(saida, area.data() + gravados, lidos - gravados, &n, nullptr)) {
        certo = false;
        break;
      }
      gravados += n;
    }
    if (!certo) break;
  }
  CloseHandle(entrada);
  return CloseHandle(saida) && certo;
}

}  // namespace

int main() {
  CreateDirectoryW(L"saida", nullptr);
  WIN32_FIND_DATAW achado;
  HANDLE busca = FindFirstFileW(L"entrada\\*.txt", &achado);
  if (busca == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> area(tamanho_area);
  int falhas = 0;
  do {
    if (achado.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring nome = achado.cFileName;
    if (!copiar(L"entrada\\" + nome, L"saida\\" + nome, area)) ++falhas;
  } while (FindNextFileW(busca, &achado));
  FindClose(busca);
  std::printf("Cópia concluída.\n");
  return falhas == 0 ? 0 : 1;
}
