#!/usr/bin/env python3
"""Chamadas ao sistema que voltam sem ter feito nada, de ponta a ponta: uma
chamada interrompida (EINTR, que um sistema de arquivos em rede ou em espaço
de usuário devolve, e um sinal que não encerra o programa provoca) é feita
de novo, e uma saída padrão ou de erro não bloqueante sem espaço (EAGAIN)
espera o leitor. Nenhuma delas muda o que a execução faz.

O EINTR é provocado pelo strace, exatamente na chamada de cada caso; as
chamadas vêm de uma execução seguida antes, nos mesmos cenários. O EAGAIN
vem de um pipe pequeno, não bloqueante, lido aos poucos.

Depois de cada execução, as garantias de sempre (garantias.py), e o mesmo
estado de saída, as mesmas linhas e os mesmos bytes de saída que a execução
sem nada provocado.

Uso: falhas_chamadas.py --programa CAMINHO
"""
import collections
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, saidas_conferidas  # noqa: E402
from garantias import PREFIXO_TEMPORARIO  # noqa: E402

# As chamadas que podem voltar com EINTR. O close não está aqui: no Linux o
# descritor já está fechado quando ele volta interrompido, e o programa não o
# repete.
PODEM_SER_INTERROMPIDAS = {
    "open", "openat", "read", "pread64", "readv", "write", "pwrite64", "writev",
    "fstat", "newfstatat", "statx", "stat", "lstat", "access", "faccessat", "faccessat2",
    "link", "linkat", "rename", "renameat", "renameat2", "unlink", "unlinkat",
    "mkdir", "mkdirat", "getdents64", "flock", "fcntl", "fchmod", "fchmodat", "fchown",
    "fchownat", "fstatfs", "statfs", "ioctl", "poll", "ppoll", "dup2", "dup3",
    "fsync", "fdatasync", "ftruncate",
}

# A primeira chamada do próprio programa (console::preparar, no começo de
# main): as de antes são do carregador e das bibliotecas, que o programa não
# faz.
PRIMEIRA_DO_PROGRAMA = "fcntl(0, F_GETFD)"

# (cenário, arquivos a criar, na ordem: caminho relativo e bytes)
CENARIOS = [
    # Uma saída antiga privada a substituir (rename por cima, fchmod), uma
    # nova (linkat, renameat2 sem substituir) e a sobra de uma execução morta
    # (flock, unlink).
    ("saidas_gravadas", [
        ("entrada/a.txt", b"texto de a\n" * 200),
        ("entrada/b.txt", b"texto de b\n"),
        ("saida/a.txt", b"antiga\r\n"),
        (f"saida/{PREFIXO_TEMPORARIO}999999-0000000000000000.tmp", b"metade"),
    ]),
    # Sem a pasta de saída (mkdir), e um caractere sem equivalente: o
    # temporário descartado e o diagnóstico na saída de erro.
    ("caractere_sem_equivalente", [
        ("entrada/c.txt", "sem equivalente: \u0101\n".encode()),
    ]),
]


class chamadas_interrompidas(saidas_conferidas):
    """Cada chamada ao sistema que a execução faz, interrompida na primeira
    vez, na segunda, e da terceira em diante uma vez sim, outra não: a
    execução é a mesma que sem a interrupção."""

    def montar(self, arquivos):
        for pasta in ("entrada", "saida"):
            shutil.rmtree(self.caminho(pasta), ignore_errors=True)
        os.makedirs(self.caminho("entrada"))
        for relativo, dados in arquivos:
            self.escrever(relativo, dados)
            if relativo.startswith("saida/"):
                os.chmod(self.caminho(relativo), 0o600)

    def sob_strace(self, *opcoes):
        def rodar():
            r = subprocess.run(["strace", "-f", "-qq", *opcoes, pp.config.programa],
                               cwd=self.pasta, env=ambiente_sob_strace(),
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            return r.returncode, r.stdout.decode(), r.stderr.decode()
        return rodar

    def chamadas(self, arquivos):
        """Quantas vezes cada chamada que pode ser interrompida é feita antes
        da primeira do programa, e quantas depois."""
        self.montar(arquivos)
        pasta_log = tempfile.mkdtemp(prefix="strace_")
        self.addCleanup(shutil.rmtree, pasta_log)
        log = os.path.join(pasta_log, "log")
        self.sob_strace("-o", log, "-e", "trace=all")()
        antes, depois = collections.Counter(), collections.Counter()
        contagem = antes
        with open(log) as f:
            for linha in f:
                m = re.match(r"\d+\s+(\w+)\(", linha)
                if m is None:
                    continue
                if PRIMEIRA_DO_PROGRAMA in linha:
                    contagem = depois
                if m.group(1) in PODEM_SER_INTERROMPIDAS:
                    contagem[m.group(1)] += 1
        self.assertIs(contagem, depois, f"{PRIMEIRA_DO_PROGRAMA} não apareceu no strace")
        return antes, depois

    def test_tabela(self):
        self.exigir_strace()
        vistas = set()
        for cenario, arquivos in CENARIOS:
            antes, depois = self.chamadas(arquivos)
            vistas |= set(depois)
            self.montar(arquivos)
            esperado = self.rodar()
            saidas_esperadas = self.saidas()
            for chamada, vezes in sorted(depois.items()):
                k = antes[chamada]
                # (caso, a expressão when= do strace)
                casos = [(f"{cenario}_{chamada}_na_primeira", f"{k + 1}")]
                if vezes >= 2:
                    casos.append((f"{cenario}_{chamada}_na_segunda", f"{k + 2}"))
                if vezes >= 3:
                    casos.append((f"{cenario}_{chamada}_da_terceira_em_diante_uma_sim_outra_nao",
                                  f"{k + 3}+2"))
                for caso, quando in casos:
                    with self.subTest(caso=caso):
                        self.montar(arquivos)
                        codigo, saida, erro, _ = self.rodar_conferindo(self.sob_strace(
                            "-o", "/dev/null", "-e", f"trace={chamada}",
                            "-e", f"inject={chamada}:error=EINTR:when={quando}"))
                        self.assertEqual((codigo, saida, erro), esperado)
                        self.assertEqual(self.saidas(), saidas_esperadas)
        # A varredura passou pelas chamadas que gravam as saídas.
        for chamada in ("openat", "read", "write", "linkat", "flock", "unlink", "mkdir"):
            with self.subTest(vista=chamada):
                self.assertTrue(any(v.startswith(chamada) for v in vistas), sorted(vistas))
        self.assertTrue(vistas & {"rename", "renameat", "renameat2"}, sorted(vistas))


class fluxos_nao_bloqueantes(saidas_conferidas):
    """A saída padrão ou a de erro num pipe não bloqueante (O_NONBLOCK, como
    alguns terminais, editores e lançadores a deixam) com um leitor lento:
    o programa espera o leitor, e nenhuma linha se perde."""

    def pipe_pequeno_nao_bloqueante(self):
        leitura, escrita = os.pipe()
        fcntl.fcntl(escrita, fcntl.F_SETPIPE_SZ, 4096)
        os.set_blocking(escrita, False)
        return leitura, escrita

    def rodar_lendo_aos_poucos(self, fluxo, leitura, escrita, espera=0.0):
        """Roda o programa com o `fluxo` ("stdout" ou "stderr") na ponta de
        escrita do pipe e o outro num pipe comum; depois de `espera`
        segundos, lê a ponta de leitura até o fim, 256 bytes a cada 2 ms.
        Devolve o estado, o que foi lido do pipe e o outro fluxo inteiro."""
        outro = "stderr" if fluxo == "stdout" else "stdout"
        p = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                             **{fluxo: escrita, outro: subprocess.PIPE})
        os.close(escrita)
        lido = b""
        try:
            time.sleep(espera)
            limite = time.monotonic() + 120
            while time.monotonic() < limite:
                pedaco = os.read(leitura, 256)
                if not pedaco:
                    break
                lido += pedaco
                time.sleep(0.002)
            resto = getattr(p, outro).read()
            p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            getattr(p, outro).close()
            os.close(leitura)
        return p.returncode, lido, resto

    def test_saida_padrao_com_leitor_lento(self):
        nomes = [f"arquivo_{i:04}.txt" for i in range(2000)]
        for nome in nomes:
            self.escrever("entrada/" + nome, f"texto de {nome}\n".encode())
        ordem = os.listdir(self.caminho("entrada"))
        leitura, escrita = self.pipe_pequeno_nao_bloqueante()

        def rodar():
            codigo, saida, erro = self.rodar_lendo_aos_poucos("stdout", leitura, escrita)
            return codigo, saida.decode(), erro.decode()

        codigo, saida, erro, linhas = self.rodar_conferindo(rodar)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, "".join(pp.linha_progresso(n) for n in ordem) + pp.fecho())
        self.assertEqual(linhas, ordem)

    def test_saida_de_erro_cheia_numa_falha(self):
        # O pipe da saída de erro já está cheio quando o programa começa: o
        # diagnóstico espera que o leitor, lento, o esvazie.
        self.escrever("entrada/a.txt", b"invalido \xff\n")
        leitura, escrita = self.pipe_pequeno_nao_bloqueante()
        ja_no_pipe = b""
        while True:
            try:
                ja_no_pipe += b"x" * os.write(escrita, b"x" * 512)
            except BlockingIOError:
                break

        def rodar():
            codigo, erro, saida = self.rodar_lendo_aos_poucos("stderr", leitura, escrita, 0.2)
            self.assertTrue(erro.startswith(ja_no_pipe))
            return codigo, saida.decode(), erro[len(ja_no_pipe):].decode()

        codigo, saida, erro, _ = self.rodar_conferindo(rodar)
        self.assertEqual(saida, "")
        self.assert_falhou(codigo, saida, erro, "entrada/a.txt")


if __name__ == "__main__":
    pp.main()
