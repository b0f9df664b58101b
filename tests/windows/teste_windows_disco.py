#!/usr/bin/env python3
"""O programa do Windows sob o Wine diante do que o disco faz com os nomes e
os arquivos de uma pasta: nomes que só diferem pela caixa fora do plano
básico, que o disco mantém separados, uma saída antiga que outro programa
tem aberta, e a pasta de saída que é a de entrada por outro caminho.

Roda com o prefixo do Wine e o programa de teste_windows.py, com os mesmos
argumentos (tests/windows/CMakeLists.txt).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teste_windows  # noqa: E402
from teste_windows import FECHO, caso, config, progresso, wine  # noqa: E402
import garantias  # noqa: E402


class caixa_fora_do_plano_basico(caso):
    def test_deseret_maiusculo_e_minusculo_sao_duas_saidas(self):
        # 𐐀 (U+10400) e 𐐨 (U+10428), um par de caixa do Deseret: o disco, que
        # dobra uma unidade UTF-16 de cada vez, os mantém separados. A segunda
        # execução, por cima das próprias saídas, converte os dois de novo.
        nomes = ["\U00010400.txt", "\U00010428.txt"]
        for nome in nomes:
            self.escrever("entrada/" + nome, b"texto\n")
        for execucao in ("primeira", "segunda"):
            with self.subTest(execucao):
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual((codigo, erro), (0, ""), saida)
                self.assertEqual(sorted(saida.splitlines()[:-1]),
                                 sorted(progresso(n)[:-2] for n in nomes))
                self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(nomes))


class saida_aberta_em_outro_programa(caso):
    def rodar_com_aberto(self, relativo):
        """Roda o programa enquanto o lançador tem o arquivo aberto sem
        compartilhar a remoção, como uma planilha o teria."""
        if not config.lancador or not os.path.exists(config.lancador):
            self.skipTest("sem o lançador de teste (lancador_teste.exe)")
        programa = '"Z:' + config.programa.replace("/", "\\") + '"'
        return garantias.rodar(["wine", config.lancador, "aberto", relativo, "--", programa],
                               self.pasta, ambiente=wine.ambiente_em(1252), timeout=120,
                               estrito=True)

    def test_motivo_e_o_arquivo_aberto_e_a_saida_antiga_fica(self):
        self.escrever("entrada/x.txt", b"nova\n")
        self.escrever("saida/x.txt", b"antiga")
        codigo, saida, erro, _ = self.rodar_conferindo(
            rodar=lambda: self.rodar_com_aberto("saida\\x.txt"))
        self.assertEqual((codigo, saida), (1, ""), erro)
        # A substituição recusada deixa a saída antiga, que o diagnóstico nomeia.
        self.assertEqual(erro, (
            "utf8_para_ansi: não foi possível gravar saida\\x.txt: o arquivo está aberto em outro "
            "programa, que não permite este acesso (feche-o e tente de novo)"
            + garantias.aviso_de_saida_antiga("saida\\x.txt") + "\r\n"))
        self.assertEqual(self.ler("saida/x.txt"), b"antiga")
        self.assertEqual(self.sobras(), [])


TEXTO = "linha com acentuação\n".encode()
CONVERTIDO = "linha com acentuação\r\n".encode("cp1252")
MESMO_ARQUIVO = ("utf8_para_ansi: não foi possível gravar saida\\a.txt: é o próprio arquivo de "
                 "entrada entrada\\a.txt ({motivo}); nada foi gravado e a entrada não foi "
                 "alterada\r\n")
PELO_LINK = "os dois caminhos levam ao mesmo arquivo por um link"
POR_OUTRO_CAMINHO = ("a pasta de saída saida é a própria pasta de entrada entrada, alcançada por "
                     "outro caminho, como outra montagem do mesmo compartilhamento ou uma "
                     "unidade mapeada")


montagens = garantias.pastas_que_se_alcancam


class pastas_que_se_alcancam(garantias.pastas_que_se_alcancam, caso):
    """A pasta de saída que leva à de entrada: por um link do disco, que o
    sistema mostra como o mesmo arquivo, e por duas montagens do mesmo lugar
    (como duas letras de unidade mapeadas para um compartilhamento), em que o
    número do volume difere e o do arquivo não. A execução para antes de criar
    qualquer coisa, e a entrada fica como estava."""

    texto_da_entrada = TEXTO

    # (caso, a montagem, os motivos possíveis do diagnóstico; nenhum:
    # converte). Pelas duas montagens, o Wine pode dar aos dois caminhos o
    # mesmo número de volume, como um Windows daria a duas letras mapeadas
    # para o mesmo compartilhamento: o arquivo é então o mesmo, como por um
    # link; senão, é a sonda da pasta que os acha.
    CASOS = [
        ("pastas_diferentes", montagens.pastas_diferentes, None),
        ("link_simbolico", montagens.link_simbolico, [PELO_LINK]),
        ("duas_montagens_do_mesmo_lugar", montagens.duas_montagens_do_mesmo_lugar,
         [PELO_LINK, POR_OUTRO_CAMINHO]),
    ]

    def test_tabela(self):
        def conferir(motivo):
            antes = self.instantaneo()
            codigo, saida, erro = self.rodar()
            if motivo is None:
                self.assertEqual((codigo, saida, erro),
                                 (0, progresso("a.txt") + FECHO + "\r\n", ""))
                self.assertEqual(self.ler("saida/a.txt"), CONVERTIDO)
            else:
                self.assertEqual((codigo, saida), (1, ""), erro)
                self.assertIn(erro, [MESMO_ARQUIVO.format(motivo=m) for m in motivo])
                self.assertEqual(self.instantaneo(), antes)
            self.assertEqual(self.ler("entrada/a.txt"), TEXTO)

        self.em_cada_montagem(self.CASOS, conferir)


if __name__ == "__main__":
    teste_windows.main()
