// O caminho que o tratador de uma interrupção remove: guardado um depois do
// outro, como os temporários de uma execução, cada cópia é o último caminho
// aceito, inteiro, quer mude só a cauda, quer o começo, quer o tamanho.
#include <gtest/gtest.h>

#include <string>

#include "sistema/caminho_guardado.hpp"

namespace {

using sistema::caminho_guardado;
using texto = std::basic_string<caminho_guardado::unidade>;

texto de(const std::string& s) { return texto(s.begin(), s.end()); }

std::string temporario(const std::string& pasta, const std::string& acaso) {
  return pasta + "/.utf8_para_ansi-4242-" + acaso + ".tmp";
}

TEST(caminho_guardado, nada_guardado_nada_a_copiar) {
  const caminho_guardado g;
  caminho_guardado::unidade destino[tamanhos::caminho_temporario];
  EXPECT_FALSE(g.copiar(destino));
}

TEST(caminho_guardado, cada_copia_e_o_ultimo_aceito) {
  const struct {
    const char* caso;
    std::string caminho;
    bool aceito;
  } passos[] = {
      {"primeiro", temporario("saida", "0123456789abcdef"), true},
      {"so_a_cauda_muda", temporario("saida", "fedcba9876543210"), true},
      {"o_comeco_muda_no_mesmo_tamanho", temporario("saidb", "fedcba9876543210"), true},
      {"mais_longo", temporario("saida/funda", "00000000000000ff"), true},
      {"mais_curto_que_a_cauda", "a.tmp", true},
      {"de_novo_com_cauda", temporario("saida", "1111111111111111"), true},
      {"o_maior_que_cabe", std::string(tamanhos::caminho_temporario - 1, 'x'), true},
      {"grande_demais", std::string(tamanhos::caminho_temporario, 'y'), false},
      {"depois_de_um_recusado", temporario("saida", "2222222222222222"), true},
  };
  caminho_guardado g;
  std::string ultimo;
  for (const auto& p : passos) {
    EXPECT_EQ(g.guardar(de(p.caminho)), p.aceito) << p.caso;
    if (p.aceito) ultimo = p.caminho;
    caminho_guardado::unidade destino[tamanhos::caminho_temporario];
    ASSERT_TRUE(g.copiar(destino)) << p.caso;
    EXPECT_EQ(texto(destino), de(ultimo)) << p.caso;
  }
}

}  // namespace
