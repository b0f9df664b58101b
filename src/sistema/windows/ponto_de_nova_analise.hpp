// Um ponto de nova análise (FILE_ATTRIBUTE_REPARSE_POINT) nem sempre é um
// link. Arquivos dos serviços de sincronização com a nuvem, os
// deduplicados e os comprimidos pelo sistema têm um, e são arquivos
// regulares: lidos, substituídos com os seus atributos e descritor de
// segurança, removidos quando são a sobra de um temporário. Só as marcas
// "name surrogate" (links simbólicos, junções) levam a outro lugar; a marca
// vem com o arquivo aberto (FILE_ATTRIBUTE_TAG_INFO) e com a listagem da
// pasta.
#pragma once

#include <windows.h>

namespace sistema {

// Se um arquivo com estes atributos e esta marca leva a outro lugar.
constexpr bool leva_a_outro_lugar(DWORD atributos, DWORD marca) {
  return (atributos & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(marca);
}

}  // namespace sistema
