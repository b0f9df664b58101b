#!/usr/bin/env python3
"""Uma entrada que muda enquanto é lida, de ponta a ponta: reescrita no
próprio lugar com o mesmo tamanho, só com outras datas, maior ou menor. O
texto lido seria o começo de uma versão e o resto de outra: a execução falha,
dizendo que o arquivo mudou, e a saída antiga fica como estava, sem
temporário. Um arquivo que não muda, parado no mesmo ponto, converte.

O instante é provocado: o strace para o programa logo depois da primeira
leitura da entrada (só as chamadas sobre esse caminho contam), o teste muda o
arquivo e o deixa seguir. Sob o Wine (--executor wine), o .exe lê pelas
mesmas chamadas, feitas pelo Wine no processo do programa.

Uso: mudancas_na_leitura.py --programa CAMINHO [--executor wine] [--pagina N]
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, saidas_conferidas  # noqa: E402

# Maior que um pedaço de leitura de qualquer compilação (256 KiB, ou 150
# bytes nas de teste): a primeira leitura pega só o começo.
LINHAS = 30000
ANTIGA = b"antiga\r\n"

MUDOU = "o arquivo mudou enquanto era lido (outro programa ainda escreve nele?)"
MUDOU_DE_TAMANHO = ("o arquivo mudou de tamanho enquanto era lido (outro programa ainda "
                    "escreve nele?)")


def texto(letra):
    return f"linha {letra} com ção\n".encode() * LINHAS


def reescrever_no_lugar(caminho):
    # Os mesmos bytes de tamanho, outro texto, sem truncar: só as datas o
    # mostram.
    with open(caminho, "r+b") as f:
        f.write(texto("B"))


def mudar_so_as_datas(caminho):
    st = os.stat(caminho)
    os.utime(caminho, ns=(st.st_atime_ns, st.st_mtime_ns - 5_000_000_000))


def crescer(caminho):
    with open(caminho, "ab") as f:
        f.write(b"mais uma linha\n")


def encolher(caminho):
    os.truncate(caminho, len(texto("A")) // 2)


@pp.so_1252
class entrada_que_muda(pp.caso):
    """A conferência no fim da leitura, na tabela das mudanças, no Linux e
    sob o Wine."""

    def rodar_mudando(self, mudar):
        """Roda o programa parado pelo strace depois da primeira leitura da
        entrada, onde `mudar(caminho)` muda o arquivo; devolve o estado, a
        saída padrão e a de erro."""
        entrada = self.caminho("entrada", "a.txt")
        log = self.caminho("strace.log")
        programa = [pp.config.programa]
        if pp.config.executor:
            programa = [*pp.config.executor.split(), *programa]
        # Só read: o Wine também lê o começo do arquivo com pread ao abri-lo,
        # antes das leituras do programa, que são read, como no Linux.
        p = subprocess.Popen(
            ["strace", "-f", "-o", log, "-P", entrada, "-e", "trace=read",
             "-e", "inject=read:signal=SIGSTOP:when=1", *programa],
            cwd=self.pasta, env=ambiente_sob_strace(), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        pid = None
        try:
            limite = time.monotonic() + 60
            while pid is None:
                self.assertIsNone(p.poll(), "o programa terminou sem ler a entrada")
                self.assertLess(time.monotonic(), limite, "o programa não parou")
                if os.path.exists(log):
                    with open(log) as f:
                        for linha in f:
                            # O número do processo, alinhado à direita numa
                            # coluna, e a linha da parada.
                            numero, _, resto = linha.partition(" ")
                            if resto.strip() == "--- stopped by SIGSTOP ---":
                                pid = int(numero)
                if pid is None:
                    time.sleep(0.001)
            mudar(entrada)
            os.kill(pid, signal.SIGCONT)
            saida, erro = p.communicate(timeout=60)
        finally:
            if p.poll() is None:
                if pid is not None:
                    os.kill(pid, signal.SIGKILL)
                p.kill()
                p.communicate()
        os.remove(log)
        return p.returncode, saida.decode(), erro.decode()

    def test_tabela(self):
        saidas_conferidas.exigir_strace(self)
        casos = [
            ("nada_muda", lambda caminho: None, None),
            ("reescrita_no_lugar_com_o_mesmo_tamanho", reescrever_no_lugar, MUDOU),
            ("so_as_datas", mudar_so_as_datas, MUDOU),
            ("cresce", crescer, MUDOU_DE_TAMANHO),
            ("encolhe", encolher, MUDOU_DE_TAMANHO),
        ]
        for nome, mudar, motivo in casos:
            with self.subTest(nome):
                self.criar_pasta_de_trabalho()
                entrada = self.escrever("entrada/a.txt", texto("A"))
                # Datas de um minuto atrás: a reescrita, logo depois, tem outra
                # data mesmo onde as datas dos arquivos andam em passos de
                # milissegundos.
                passado = time.time_ns() - 60_000_000_000
                os.utime(entrada, ns=(passado, passado))
                self.escrever("saida/a.txt", ANTIGA)
                codigo, saida, erro = self.rodar_mudando(mudar)
                if motivo is None:
                    self.assertEqual((codigo, erro), (0, ""))
                    self.assertEqual(saida, self.progresso("a.txt") + self.fecho())
                    self.assertEqual(self.ler("saida/a.txt"), pp.convertido_1252(texto("A")))
                else:
                    # A saída antiga fica, e o diagnóstico a nomeia.
                    self.assertEqual((codigo, saida, erro), (1, "", pp.diagnostico(
                        f"não foi possível ler {self.mostrado('entrada', 'a.txt')}: {motivo}"
                        + pp.aviso_de_saida_antiga(self.mostrado("saida", "a.txt")))))
                    self.assertEqual(self.ler("saida/a.txt"), ANTIGA)
                self.assertEqual(self.sobras(), [])


if __name__ == "__main__":
    pp.main()
