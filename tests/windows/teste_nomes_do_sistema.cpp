// Roda sob o Windows (aqui, sob o Wine): o que o programa decide sobre os
// nomes e os arquivos de uma pasta segue o próprio sistema de arquivos.
//
// A chave sem caixa (texto/windows/sem_caixa.cpp) iguala dois nomes de uma
// unidade do plano básico exatamente quando CompareStringOrdinal sem caixa os
// iguala, e distingue os dois de cada par de caixa fora do plano básico
// (Deseret, Osage, Adlam...), que o disco, uma unidade UTF-16 de cada vez,
// mantém separados. E, de cada marca de ponto de nova análise, só as que
// levam a outro lugar (links simbólicos, junções) fazem de um arquivo um
// link: os sincronizados com a nuvem, os deduplicados e os comprimidos são
// arquivos.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sistema/arquivos.hpp"
#include "sistema/windows/ponto_de_nova_analise.hpp"
#include "texto/sem_caixa.hpp"
#include "texto/utf16.hpp"

namespace {

int falhas = 0;

void falhou(const std::string& o_que) {
  ++falhas;
  std::printf("FALHA: %s\n", o_que.c_str());
}

std::string hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", v);
  return b;
}

std::wstring caractere(char32_t cp) {
  wchar_t unidades[2];
  return std::wstring(unidades, utf16::escrever(cp, unidades));
}

std::string chave(char32_t cp) { return nomes::chave_sem_caixa(caractere(cp)); }

bool iguais_no_disco(char32_t a, char32_t b) {
  const std::wstring x = caractere(a);
  const std::wstring y = caractere(b);
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

// O caractere que o sistema dá em maiúsculas ou em minúsculas (LCMapStringEx
// no idioma invariante), que vê o par substituto como um caractere.
char32_t mapeado(char32_t cp, DWORD como) {
  const std::wstring x = caractere(cp);
  wchar_t r[4];
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, como, x.data(), static_cast<int>(x.size()), r,
                              4, nullptr, nullptr, 0);
  if (n <= 0) return cp;
  std::size_t i = 0;
  return utf16::ler(std::wstring_view(r, static_cast<std::size_t>(n)), i);
}

// Cada caractere fora do plano básico que o sistema põe em maiúsculas ou
// minúsculas noutro: o disco os mantém separados, e as chaves também.
void pares_fora_do_plano_basico() {
  int pares = 0;
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
    for (const DWORD como : {LCMAP_UPPERCASE, LCMAP_LOWERCASE}) {
      const char32_t outro = mapeado(cp, como);
      if (outro == cp) continue;
      ++pares;
      if (iguais_no_disco(cp, outro)) {
        falhou(hex(cp) + " e " + hex(outro) + ": o disco os iguala");
      }
      if (chave(cp) == chave(outro)) {
        falhou(hex(cp) + " e " + hex(outro) + ": mesma chave, e o disco os mantém separados");
      }
    }
  }
  std::printf("fora do plano básico: %d pares de caixa conferidos\n", pares);
  // Sem pares, nada teria sido conferido: o sistema tem as tabelas de
  // Deseret, Osage, Adlam...
  if (pares < 100)
    falhou("o sistema deu só " + std::to_string(pares) + " pares fora do plano básico");
}

// No plano básico (sem as metades de pares), as classes de "o mesmo sem a
// caixa" de CompareStringOrdinal, que é uma ordem, são sequências contíguas
// depois de ordenar por ela; as chaves têm de formar as mesmas classes.
void plano_basico_como_o_disco() {
  std::vector<char32_t> unidades;
  for (char32_t u = 1; u < 0x10000; ++u) {
    if (u < 0xD800 || u > 0xDFFF) unidades.push_back(u);
  }
  std::stable_sort(unidades.begin(), unidades.end(), [](char32_t a, char32_t b) {
    const wchar_t x = static_cast<wchar_t>(a);
    const wchar_t y = static_cast<wchar_t>(b);
    return CompareStringOrdinal(&x, 1, &y, 1, TRUE) == CSTR_LESS_THAN;
  });
  // A chave de cada classe, com um caractere dela.
  std::vector<std::pair<std::string, char32_t>> classes;
  for (std::size_t i = 0; i < unidades.size();) {
    std::size_t fim = i + 1;
    while (fim < unidades.size() && iguais_no_disco(unidades[i], unidades[fim])) ++fim;
    const std::string k = chave(unidades[i]);
    for (std::size_t j = i + 1; j < fim; ++j) {
      if (chave(unidades[j]) != k) {
        falhou(hex(unidades[i]) + " e " + hex(unidades[j]) +
               ": o disco os iguala, e as chaves diferem");
      }
    }
    classes.emplace_back(k, unidades[i]);
    i = fim;
  }
  // Uma chave de duas classes igualaria o que o disco separa.
  std::sort(classes.begin(), classes.end());
  for (std::size_t i = 1; i < classes.size(); ++i) {
    if (classes[i].first == classes[i - 1].first) {
      falhou(hex(classes[i - 1].second) + " e " + hex(classes[i].second) +
             ": o disco os separa, e as chaves são iguais");
    }
  }
  std::printf("plano básico: %zu unidades em %zu classes\n", unidades.size(), classes.size());
}

struct caso_marca {
  const char* nome;
  DWORD marca;
  bool leva_a_outro_lugar;
};

constexpr caso_marca marcas[] = {
    {"IO_REPARSE_TAG_SYMLINK", IO_REPARSE_TAG_SYMLINK, true},
    {"IO_REPARSE_TAG_MOUNT_POINT", IO_REPARSE_TAG_MOUNT_POINT, true},
    {"IO_REPARSE_TAG_CLOUD", IO_REPARSE_TAG_CLOUD, false},
    {"IO_REPARSE_TAG_CLOUD_1", IO_REPARSE_TAG_CLOUD_1, false},
    {"IO_REPARSE_TAG_CLOUD_3", IO_REPARSE_TAG_CLOUD_3, false},
    {"IO_REPARSE_TAG_CLOUD_F", IO_REPARSE_TAG_CLOUD_F, false},
    {"IO_REPARSE_TAG_ONEDRIVE", IO_REPARSE_TAG_ONEDRIVE, false},
    {"IO_REPARSE_TAG_FILE_PLACEHOLDER", IO_REPARSE_TAG_FILE_PLACEHOLDER, false},
    {"IO_REPARSE_TAG_DEDUP", IO_REPARSE_TAG_DEDUP, false},
    {"IO_REPARSE_TAG_WOF", IO_REPARSE_TAG_WOF, false},
    {"IO_REPARSE_TAG_HSM", IO_REPARSE_TAG_HSM, false},
    {"IO_REPARSE_TAG_SIS", IO_REPARSE_TAG_SIS, false},
    {"IO_REPARSE_TAG_APPEXECLINK", IO_REPARSE_TAG_APPEXECLINK, false},
    {"IO_REPARSE_TAG_AF_UNIX", IO_REPARSE_TAG_AF_UNIX, false},
    {"IO_REPARSE_TAG_STORAGE_SYNC", IO_REPARSE_TAG_STORAGE_SYNC, false},
};

void marcas_de_nova_analise() {
  for (const auto& c : marcas) {
    if (sistema::leva_a_outro_lugar(FILE_ATTRIBUTE_REPARSE_POINT, c.marca) !=
        c.leva_a_outro_lugar) {
      falhou(std::string(c.nome) +
             (c.leva_a_outro_lugar ? ": tomado por arquivo" : ": tomado por link"));
    }
    // Sem o atributo, o campo da marca é outra coisa (o tamanho dos
    // atributos estendidos, na listagem): nunca um link.
    if (sistema::leva_a_outro_lugar(FILE_ATTRIBUTE_NORMAL, c.marca)) {
      falhou(std::string(c.nome) + ": sem FILE_ATTRIBUTE_REPARSE_POINT, tomado por link");
    }
  }
}

// Os mesmos arquivos vistos pelo sistema: num link simbólico, a marca que
// examinar() e listar() leem é a de um link; num arquivo comum, não há marca.
void link_e_arquivo_no_disco() {
  wchar_t temporaria[MAX_PATH];
  GetTempPathW(MAX_PATH, temporaria);
  const std::filesystem::path pasta =
      std::filesystem::path(temporaria) / ("marcas_" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(pasta);
  const auto arquivo = pasta / "arquivo.txt";
  const auto link = pasta / "link.txt";
  CloseHandle(CreateFileW(arquivo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  // O Wine 8 responde sucesso a CreateSymbolicLinkW e deixa um nome que não
  // se abre: aí só a tabela de marcas é conferida.
  sistema::estado_arquivo do_link;
  const bool ha_link = CreateSymbolicLinkW(link.c_str(), arquivo.c_str(),
                                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                       !sistema::examinar(link, false, do_link);
  if (!ha_link) {
    std::printf("link simbólico: o sistema não cria um que se abra; só a tabela de marcas\n");
  } else if (do_link.tipo != sistema::tipo_arquivo::link) {
    falhou("examinar: o link simbólico não é um link");
  }
  sistema::estado_arquivo e;
  if (sistema::examinar(arquivo, false, e) || e.tipo != sistema::tipo_arquivo::regular) {
    falhou("examinar: o arquivo comum não é regular");
  }
  std::vector<sistema::entrada_pasta> entradas;
  if (sistema::listar(pasta, entradas)) falhou("listar: a pasta não foi listada");
  for (const auto& entrada : entradas) {
    const bool regular = entrada.nome == "arquivo.txt";
    if ((regular || ha_link) && entrada.regular != regular) {
      falhou("listar: " + entrada.nome.string() +
             (regular ? " não é regular" : " é tomado por regular"));
    }
  }
  std::filesystem::remove_all(pasta);
}

}  // namespace

int main() {
  pares_fora_do_plano_basico();
  plano_basico_como_o_disco();
  marcas_de_nova_analise();
  link_e_arquivo_no_disco();
  std::printf(falhas == 0 ? "ok\n" : "%d falhas\n", falhas);
  return falhas == 0 ? 0 : 1;
}
