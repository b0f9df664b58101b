// A tabela de codificação de uma página de código de um byte, que os laços em
// blocos consultam: windows-1252 fora do Windows, a página do sistema no
// Windows (construída na partida a partir do próprio sistema).
#pragma once

namespace pagina_codigo {

struct tabela {
  // O byte de cada caractere do plano básico; 0 quando não há equivalente. O
  // ASCII (U+0000..U+007F) é sempre ele mesmo e nunca é consultado aqui.
  unsigned char byte_de[0x10000];
  // Até duas iniciais de caracteres de dois bytes (C2..DF) cujos 64
  // caracteres têm todos equivalente (C3 em windows-1252): a procura nem
  // examina esses caracteres. 0 onde não há.
  unsigned char iniciais_completas[2];
};

// Preenche iniciais_completas a partir de byte_de.
constexpr void achar_iniciais_completas(tabela& t) {
  t.iniciais_completas[0] = t.iniciais_completas[1] = 0;
  int achadas = 0;
  for (unsigned inicial = 0xC2; inicial <= 0xDF && achadas < 2; ++inicial) {
    bool completa = true;
    for (unsigned k = 0; k < 64; ++k) completa = completa && t.byte_de[((inicial & 0x1F) << 6) | k];
    if (completa) t.iniciais_completas[achadas++] = static_cast<unsigned char>(inicial);
  }
}

}  // namespace pagina_codigo
