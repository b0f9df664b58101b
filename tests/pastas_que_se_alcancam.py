#!/usr/bin/env python3
"""A pasta de saída nunca é a de entrada, por caminho algum: nem por um link
simbólico, nem por uma montagem bind (os mesmos números pelos dois caminhos),
nem por duas montagens do mesmo lugar em espaço de usuário, como duas
montagens de um compartilhamento de rede, em que o dispositivo difere e o
número do arquivo não. Em todas, a execução para antes de criar qualquer
saída: estado 1, o diagnóstico, a entrada com os mesmos bytes, nada criado
e nenhum nome de sonda deixado para trás, nem por uma interrupção.

Uso: pastas_que_se_alcancam.py --programa CAMINHO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import garantias  # noqa: E402
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, sinais_padrao  # noqa: E402
from garantias import PREFIXO_TEMPORARIO  # noqa: E402

TEXTO = "linha com acentuação\n".encode()
CONVERTIDO = "linha com acentuação\r\n".encode("cp1252")

PELO_LINK = ("não foi possível gravar saida/a.txt: é o próprio arquivo de entrada "
             "entrada/a.txt (os dois caminhos levam ao mesmo arquivo por um link); nada foi "
             "gravado e a entrada não foi alterada")
POR_OUTRO_CAMINHO = ("não foi possível gravar saida/a.txt: é o próprio arquivo de entrada "
                     "entrada/a.txt (a pasta de saída saida é a própria pasta de entrada "
                     "entrada, alcançada por outro caminho, como outra montagem do mesmo "
                     "compartilhamento ou uma unidade mapeada); nada foi gravado e a entrada "
                     "não foi alterada")


montagens = garantias.pastas_que_se_alcancam


class pastas_que_se_alcancam(garantias.pastas_que_se_alcancam, pp.caso):
    """Cada forma de a pasta `saida` levar à pasta `entrada`, e o caso normal."""

    texto_da_entrada = TEXTO

    def setUp(self):
        super().setUp()
        if pp.no_windows():
            self.skipTest("montagens do Linux")
        if os.geteuid() != 0:
            self.skipTest("montar pastas pede root")

    # (caso, a montagem, o diagnóstico; nenhum: converte)
    CASOS = [
        ("pastas_diferentes", montagens.pastas_diferentes, None),
        ("link_simbolico", montagens.link_simbolico, PELO_LINK),
        ("montagem_bind", montagens.montagem_bind, PELO_LINK),
        ("duas_montagens_do_mesmo_lugar",
         montagens.duas_montagens_do_mesmo_lugar, POR_OUTRO_CAMINHO),
    ]

    def test_tabela(self):
        def conferir(diagnostico):
            antes = self.instantaneo()
            codigo, saida, erro = self.rodar()
            if diagnostico is None:
                self.assertEqual((codigo, saida, erro),
                                 (0, pp.linha_progresso("a.txt") + pp.fecho(), ""))
                self.assertEqual(os.listdir(self.caminho("saida")), ["a.txt"])
                self.assertEqual(self.ler("saida/a.txt"), CONVERTIDO)
                self.assertEqual(self.ler("entrada/a.txt"), TEXTO)
            else:
                self.assert_falhou(codigo, saida, erro, "saida/a.txt")
                self.assertEqual((saida, erro), ("", pp.diagnostico(diagnostico)))
                self.assertEqual(self.ler("entrada/a.txt"), TEXTO)
                self.assertEqual(os.listdir(self.caminho("entrada")), ["a.txt"])
                self.assertEqual(self.instantaneo(), antes)

        self.em_cada_montagem(self.CASOS, conferir)

    def test_interrompida_com_a_sonda_viva_nao_deixa_o_nome(self):
        # O SIGTERM chega no exame que procura a sonda na pasta de entrada,
        # quando ela tem o seu nome na pasta de saída: o tratador a remove, e
        # nada sobra para a execução seguinte. Uma execução inteira, antes,
        # diz qual exame é esse.
        if shutil.which("strace") is None:
            self.skipTest("strace ausente")
        self.pastas_diferentes()

        def rodar(*opcoes):
            with tempfile.TemporaryDirectory() as pasta_log:
                log = os.path.join(pasta_log, "log")
                r = subprocess.run(
                    ["strace", "-f", "-o", log, "-e", "trace=newfstatat,stat,lstat", *opcoes,
                     pp.config.programa],
                    cwd=self.pasta, env=ambiente_sob_strace(), stdin=subprocess.DEVNULL,
                    capture_output=True, preexec_fn=sinais_padrao, timeout=60)
                with open(log) as f:
                    exames = [l for l in f if re.search(r"^\d+ +(newfstatat|stat|lstat)\(", l)]
            return r, exames

        _, exames = rodar()
        sonda = [i for i, l in enumerate(exames) if '"entrada/' + PREFIXO_TEMPORARIO in l]
        self.assertEqual(len(sonda), 1, exames)
        os.remove(self.caminho("saida/a.txt"))
        antes = self.instantaneo()
        r, _ = rodar("-e", f"inject=newfstatat,stat,lstat:signal=SIGTERM:when={sonda[0] + 1}")
        self.assertNotEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(os.listdir(self.caminho("saida")), [])
        self.assertEqual(self.instantaneo(), antes)

if __name__ == "__main__":
    pp.main()
