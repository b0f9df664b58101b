#!/usr/bin/env python3
"""O programa do Windows sob o Wine diante do que o disco faz com os nomes e
os arquivos de uma pasta: nomes que só diferem pela caixa fora do plano
básico, que o disco mantém separados, e uma saída antiga que outro programa
tem aberta.

Roda com o prefixo do Wine e o programa de teste_windows.py, com os mesmos
argumentos (tests/windows/CMakeLists.txt).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teste_windows  # noqa: E402
from teste_windows import caso, config, progresso, wine  # noqa: E402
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


if __name__ == "__main__":
    teste_windows.main()
