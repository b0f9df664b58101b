// Lançador dos testes do Windows: inicia o .exe como o Explorer, um
// lançador ou uma tarefa agendada o iniciam, e lê de volta o que um usuário
// veria. Roda sob o Wine, chamado por teste_janela.py; escreve em UTF-8 na
// saída padrão (um pipe).
//
//   lancador janela MS [entrada|saida|erro=ARQUIVO] [estacao=NOME]... -- LINHA_DE_COMANDO
//       (a LINHA_DE_COMANDO num só argumento)
//       Um console novo, só do programa, como num duplo clique. Cada fluxo
//       nomeado vai para o ARQUIVO (NUL serve); os outros, para o console.
//       Com estacao=NOME, numa estação de janelas nova e invisível.
//       Escreve "pid N", espera o fim do programa e escreve "estado N"; se
//       ele não termina em MS milissegundos, encerra-o e escreve "esgotado".
//   lancador destacado MS -- LINHA_DE_COMANDO
//       Sem console e sem handles padrão (DETACHED_PROCESS, handles nulos).
//   lancador tela PID
//       O texto do console do processo PID até o cursor, sem os espaços à
//       direita e sem as linhas vazias; uma linha que enche a largura do
//       console continua na seguinte, como o console a quebrou.
//   lancador versao ARQUIVO
//       A versão do ARQUIVO como as Propriedades do Explorer a leem:
//       "fixa A.B.C.D" e uma linha "Nome=valor" por texto.
//   lancador arquivo CAMINHO
//       Como o sistema vê o arquivo: "longo NOME" e "curto NOME" (o nome
//       guardado e o nome 8.3 a que o caminho leva), "atributos HEX" e
//       "acesso SDDL" (a lista de acesso do descritor de segurança).
//   lancador remover CAMINHO
//       DeleteFileW, como outro programa qualquer o chamaria: "removido" ou
//       "recusado CÓDIGO".
//   lancador aberto CAMINHO -- LINHA_DE_COMANDO
//       Com CAMINHO aberto para leitura sem compartilhar a remoção, como uma
//       planilha ou um visualizador o abrem, roda a linha de comando com os
//       fluxos padrão deste lançador e termina com o estado dela.
#include <windows.h>
// Depois de windows.h, que define o que ele usa.
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

HANDLE saida_padrao = nullptr;

void escrever(std::wstring_view texto) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), bytes.data(), n,
                      nullptr, nullptr);
  bytes += '\n';
  DWORD escritos = 0;
  WriteFile(saida_padrao, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
}

[[noreturn]] void falhar(std::wstring_view o_que) {
  escrever(L"falhou: " + std::wstring(o_que) + L" (" + std::to_wstring(GetLastError()) + L")");
  std::exit(2);
}

HANDLE abrir_para_herdar(const std::wstring& caminho, bool gravar) {
  SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
  const HANDLE h = CreateFileW(caminho.c_str(), gravar ? GENERIC_WRITE : GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &herdavel,
                               gravar ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) falhar(L"abrir " + caminho);
  return h;
}

// Inicia a linha de comando, espera por ela até o limite e diz como terminou.
int iniciar(std::wstring linha, DWORD como, STARTUPINFOW& inicio, DWORD limite_ms) {
  PROCESS_INFORMATION processo{};
  // Só os arquivos dos redirecionamentos passam ao programa, nunca o pipe
  // deste lançador.
  const BOOL herdar = inicio.hStdInput || inicio.hStdOutput || inicio.hStdError;
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, herdar, como, nullptr, nullptr,
                      &inicio, &processo)) {
    falhar(L"CreateProcessW");
  }
  escrever(L"pid " + std::to_wstring(processo.dwProcessId));
  if (WaitForSingleObject(processo.hProcess, limite_ms) == WAIT_TIMEOUT) {
    TerminateProcess(processo.hProcess, 255);
    escrever(L"esgotado");
    return 1;
  }
  DWORD estado = 0;
  GetExitCodeProcess(processo.hProcess, &estado);
  escrever(L"estado " + std::to_wstring(estado));
  return 0;
}

// Uma estação de janelas invisível, com sua área de trabalho, como a de um
// serviço ou de uma tarefa agendada que roda sem usuário conectado; dá o nome
// que STARTUPINFOW::lpDesktop espera.
std::wstring estacao_invisivel(const std::wstring& nome) {
  const HWINSTA nova = CreateWindowStationW(nome.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
  if (nova == nullptr) falhar(L"CreateWindowStationW");
  const HWINSTA antiga = GetProcessWindowStation();
  if (!SetProcessWindowStation(nova)) falhar(L"SetProcessWindowStation");
  if (!CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr)) {
    falhar(L"CreateDesktopW");
  }
  SetProcessWindowStation(antiga);
  return nome + L"\\Default";
}

int janela(DWORD limite_ms, const std::vector<std::wstring>& redirecoes, std::wstring linha) {
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  std::wstring area_de_trabalho;
  for (const std::wstring& r : redirecoes) {
    const std::size_t igual = r.find(L'=');
    if (igual == std::wstring::npos) falhar(L"redirecionamento sem '=': " + r);
    const std::wstring qual = r.substr(0, igual);
    const std::wstring arquivo = r.substr(igual + 1);
    if (qual == L"estacao") {
      area_de_trabalho = estacao_invisivel(arquivo);
      inicio.lpDesktop = area_de_trabalho.data();
      continue;
    }
    inicio.dwFlags |= STARTF_USESTDHANDLES;
    if (qual == L"entrada") {
      inicio.hStdInput = abrir_para_herdar(arquivo, false);
    } else if (qual == L"saida") {
      inicio.hStdOutput = abrir_para_herdar(arquivo, true);
    } else if (qual == L"erro") {
      inicio.hStdError = abrir_para_herdar(arquivo, true);
    } else {
      falhar(L"fluxo desconhecido: " + qual);
    }
  }
  // Num console novo, um fluxo deixado nulo recebe o handle do console.
  return iniciar(std::move(linha), CREATE_NEW_CONSOLE, inicio, limite_ms);
}

int destacado(DWORD limite_ms, std::wstring linha) {
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  inicio.dwFlags = STARTF_USESTDHANDLES;  // os três handles nulos
  return iniciar(std::move(linha), DETACHED_PROCESS, inicio, limite_ms);
}

int tela(DWORD pid) {
  FreeConsole();
  if (!AttachConsole(pid)) falhar(L"AttachConsole");
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) falhar(L"GetConsoleScreenBufferInfo");
  std::vector<std::wstring> linhas;
  std::wstring linha;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring fileira(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD lidos = 0;
    if (!ReadConsoleOutputCharacterW(console, fileira.data(), info.dwSize.X, COORD{0, y}, &lidos)) {
      falhar(L"ReadConsoleOutputCharacterW");
    }
    fileira.resize(lidos);
    const bool cheia =
        fileira.find_last_not_of(L' ') + 1 == static_cast<std::size_t>(info.dwSize.X);
    linha += fileira;
    if (cheia) continue;
    linha.erase(linha.find_last_not_of(L' ') + 1);
    if (!linha.empty()) linhas.push_back(linha);
    linha.clear();
  }
  if (!linha.empty()) linhas.push_back(linha);
  FreeConsole();
  for (const auto& l : linhas) escrever(l);
  return 0;
}

int versao(const std::wstring& arquivo) {
  DWORD ignorado = 0;
  const DWORD tamanho = GetFileVersionInfoSizeW(arquivo.c_str(), &ignorado);
  if (tamanho == 0) falhar(L"GetFileVersionInfoSizeW");
  std::vector<unsigned char> dados(tamanho);
  if (!GetFileVersionInfoW(arquivo.c_str(), 0, tamanho, dados.data())) {
    falhar(L"GetFileVersionInfoW");
  }
  void* valor = nullptr;
  UINT n = 0;
  if (!VerQueryValueW(dados.data(), L"\\", &valor, &n)) falhar(L"VerQueryValueW fixa");
  const auto* fixa = static_cast<const VS_FIXEDFILEINFO*>(valor);
  escrever(L"fixa " + std::to_wstring(HIWORD(fixa->dwFileVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixa->dwFileVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixa->dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixa->dwFileVersionLS)));
  // Os textos ficam na tabela do primeiro idioma que a tabela de traduções
  // anuncia, como o Explorer os procura.
  if (!VerQueryValueW(dados.data(), L"\\VarFileInfo\\Translation", &valor, &n) || n < 4) {
    falhar(L"VerQueryValueW Translation");
  }
  const auto* traducao = static_cast<const WORD*>(valor);
  wchar_t prefixo[64];
  std::swprintf(prefixo, 64, L"\\StringFileInfo\\%04x%04x\\", traducao[0], traducao[1]);
  escrever(L"traducao " + std::wstring(prefixo));
  for (const wchar_t* nome : {L"ProductName", L"FileDescription", L"ProductVersion", L"FileVersion",
                              L"OriginalFilename", L"LegalCopyright"}) {
    if (VerQueryValueW(dados.data(), (prefixo + std::wstring(nome)).c_str(), &valor, &n)) {
      escrever(std::wstring(nome) + L"=" + static_cast<const wchar_t*>(valor));
    }
  }
  return 0;
}

// O nome de um caminho como GetLongPathNameW ou GetShortPathNameW o dão,
// só a última parte.
std::wstring nome_pelo_sistema(const std::wstring& caminho, bool curto) {
  wchar_t nome[MAX_PATH * 4];
  const DWORD n = curto ? GetShortPathNameW(caminho.c_str(), nome, MAX_PATH * 4)
                        : GetLongPathNameW(caminho.c_str(), nome, MAX_PATH * 4);
  if (n == 0 || n >= MAX_PATH * 4) falhar(curto ? L"GetShortPathNameW" : L"GetLongPathNameW");
  const std::wstring r(nome, n);
  return r.substr(r.find_last_of(L"\\/") + 1);
}

int arquivo(const std::wstring& caminho) {
  escrever(L"longo " + nome_pelo_sistema(caminho, false));
  escrever(L"curto " + nome_pelo_sistema(caminho, true));
  const DWORD atributos = GetFileAttributesW(caminho.c_str());
  if (atributos == INVALID_FILE_ATTRIBUTES) falhar(L"GetFileAttributesW");
  wchar_t hex[16];
  std::swprintf(hex, 16, L"%lx", static_cast<unsigned long>(atributos));
  escrever(L"atributos " + std::wstring(hex));
  DWORD n = 0;
  GetFileSecurityW(caminho.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &n);
  std::vector<unsigned char> seguranca(n);
  wchar_t* sddl = nullptr;
  if (!GetFileSecurityW(caminho.c_str(), DACL_SECURITY_INFORMATION, seguranca.data(), n, &n) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorW(
          seguranca.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
    falhar(L"GetFileSecurityW");
  }
  escrever(L"acesso " + std::wstring(sddl));
  LocalFree(sddl);
  return 0;
}

int remover(const std::wstring& caminho) {
  if (DeleteFileW(caminho.c_str())) {
    escrever(L"removido");
  } else {
    escrever(L"recusado " + std::to_wstring(GetLastError()));
  }
  return 0;
}

int aberto(const std::wstring& caminho, std::wstring linha) {
  const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) falhar(L"abrir " + caminho);
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  inicio.dwFlags = STARTF_USESTDHANDLES;
  inicio.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  inicio.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  inicio.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (const HANDLE fluxo : {inicio.hStdInput, inicio.hStdOutput, inicio.hStdError}) {
    SetHandleInformation(fluxo, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION processo{};
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &inicio,
                      &processo)) {
    falhar(L"CreateProcessW");
  }
  WaitForSingleObject(processo.hProcess, INFINITE);
  DWORD estado = 0;
  GetExitCodeProcess(processo.hProcess, &estado);
  CloseHandle(h);
  return static_cast<int>(estado);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  saida_padrao = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == L"tela")
    return tela(std::wcstoul(args[1].c_str(), nullptr, 10));
  if (args.size() == 2 && args[0] == L"versao") return versao(args[1]);
  if (args.size() == 2 && args[0] == L"arquivo") return arquivo(args[1]);
  if (args.size() == 2 && args[0] == L"remover") return remover(args[1]);
  if (args.size() == 4 && args[0] == L"aberto" && args[2] == L"--") return aberto(args[1], args[3]);
  if (args.size() >= 4 && (args[0] == L"janela" || args[0] == L"destacado")) {
    const DWORD limite_ms = std::wcstoul(args[1].c_str(), nullptr, 10);
    std::vector<std::wstring> redirecoes;
    std::size_t i = 2;
    for (; i < args.size() && args[i] != L"--"; ++i) redirecoes.push_back(args[i]);
    // A linha de comando do programa vem inteira num só argumento.
    if (i + 2 != args.size()) falhar(L"depois do -- vem uma só linha de comando");
    std::wstring linha = args[i + 1];
    if (args[0] == L"destacado") {
      if (!redirecoes.empty()) falhar(L"destacado não redireciona");
      return destacado(limite_ms, std::move(linha));
    }
    return janela(limite_ms, redirecoes, std::move(linha));
  }
  escrever(
      L"uso: lancador janela|destacado MS [fluxo=ARQUIVO]... -- LINHA | tela PID | versao ARQUIVO "
      L"| arquivo CAMINHO | remover CAMINHO | aberto CAMINHO -- LINHA");
  return 2;
}
