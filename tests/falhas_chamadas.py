#!/usr/bin/env python3
"""Chamadas ao sistema que voltam sem ter feito nada, de ponta a ponta: uma
chamada interrompida (EINTR, que um sistema de arquivos em rede ou em espaço
de usuário devolve, e um sinal que não encerra o programa provoca) é feita
de novo, e uma saída padrão ou de erro não bloqueante sem espaço (EAGAIN)
espera o leitor. Nenhuma delas muda o que a execução faz. E um sinal que
encerra o programa, em cada chamada em volta do nome de uma saída e da vida
de um temporário, não deixa temporário, nem saída sem linha, nem linha sem
saída.

O EINTR e o sinal são provocados pelo strace, exatamente na chamada de cada
caso; as chamadas vêm de uma execução seguida antes, nos mesmos cenários. O
EAGAIN vem de um pipe pequeno, não bloqueante, lido aos poucos.

Depois de cada execução, as garantias de sempre (garantias.py), e o mesmo
estado de saída, as mesmas linhas e os mesmos bytes de saída que a execução
sem nada provocado.

Uso: falhas_chamadas.py --programa CAMINHO
"""
import collections
import ctypes
import errno
import fcntl
import os
import platform
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, saidas_conferidas, sinais_padrao  # noqa: E402
from garantias import PREFIXO_TEMPORARIO, convertido  # noqa: E402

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


def ler_aos_poucos(comando, pasta, fluxo, leitura, escrita, espera=0.0, ambiente=None,
                   preparar=None):
    """Roda `comando` na pasta com o `fluxo` ("stdout" ou "stderr") na ponta
    de escrita do pipe e o outro num pipe comum; depois de `espera` segundos,
    lê a ponta de leitura até o fim, 256 bytes a cada 2 ms. Devolve o estado,
    o que foi lido do pipe e o outro fluxo inteiro."""
    outro = "stderr" if fluxo == "stdout" else "stdout"
    p = subprocess.Popen(comando, cwd=pasta, env=ambiente, stdin=subprocess.DEVNULL,
                         preexec_fn=preparar, **{fluxo: escrita, outro: subprocess.PIPE})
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
        segundos, lê a ponta de leitura aos poucos (ler_aos_poucos)."""
        return ler_aos_poucos([pp.config.programa], self.pasta, fluxo, leitura, escrita, espera)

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


# Um sistema de arquivos sem O_TMPFILE, para os temporários nomeados desde a
# criação: um filtro seccomp no processo recusa com EOPNOTSUPP toda abertura
# com O_TMPFILE (o bit __O_TMPFILE das opções de open e openat); o resto
# passa. Só para x86-64: (arquitetura do seccomp, open, openat).
ARQUITETURAS_DO_FILTRO = {"x86_64": (0xC000003E, 2, 257)}
O_TMPFILE_SEM_O_DIRECTORY = 0o20000000


def filtro_sem_o_tmpfile():
    """O filtro, como o prctl o recebe: as instruções (código, salto se
    verdadeiro, salto se falso, valor) sobre seccomp_data (o número da chamada
    em 0, a arquitetura em 4, os argumentos de 8 bytes a partir de 16)."""
    arquitetura, numero_open, numero_openat = ARQUITETURAS_DO_FILTRO[platform.machine()]
    carregar, igual, tem_bits, devolver = 0x20, 0x15, 0x45, 0x06
    permitir, recusar = 0x7FFF0000, 0x00050000 | errno.EOPNOTSUPP
    instrucoes = [
        (carregar, 0, 0, 4),                                # 0: a arquitetura
        (igual, 0, 8, arquitetura),                         # 1: outra: 10
        (carregar, 0, 0, 0),                                # 2: o número da chamada
        (igual, 0, 2, numero_openat),                       # 3: não é openat: 6
        (carregar, 0, 0, 16 + 2 * 8),                       # 4: as opções do openat
        (tem_bits, 3, 4, O_TMPFILE_SEM_O_DIRECTORY),        # 5: 9 ou 10
        (igual, 0, 3, numero_open),                         # 6: não é open: 10
        (carregar, 0, 0, 16 + 1 * 8),                       # 7: as opções do open
        (tem_bits, 0, 1, O_TMPFILE_SEM_O_DIRECTORY),        # 8: 9 ou 10
        (devolver, 0, 0, recusar),                          # 9
        (devolver, 0, 0, permitir),                         # 10
    ]
    return b"".join(struct.pack("=HBBI", *i) for i in instrucoes), len(instrucoes)


def sem_o_tmpfile():
    """Para o processo filho (preexec_fn): o filtro, depois os sinais com a
    ação padrão."""
    instrucoes, n = filtro_sem_o_tmpfile()
    area = ctypes.create_string_buffer(instrucoes)
    programa = struct.pack("=HxxxxxxQ", n, ctypes.addressof(area))
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_no_new_privs, pr_set_seccomp, seccomp_mode_filter = 38, 22, 2
    if (libc.prctl(pr_set_no_new_privs, 1, 0, 0, 0) != 0
            or libc.prctl(pr_set_seccomp, seccomp_mode_filter, ctypes.c_char_p(programa), 0, 0)
            != 0):
        os._exit(125)
    sinais_padrao()


def motivo_sem_o_filtro():
    """Por que o filtro não serve aqui, ou None: ele precisa recusar a
    abertura com O_TMPFILE, e só ela."""
    if platform.machine() not in ARQUITETURAS_DO_FILTRO:
        return f"o filtro sem O_TMPFILE não conhece a arquitetura {platform.machine()}"
    sonda = ("import errno, os\n"
             "os.close(os.open('.', os.O_RDONLY))\n"
             "try:\n    os.open('.', os.O_TMPFILE | os.O_WRONLY)\n"
             "except OSError as e:\n    raise SystemExit(0 if e.errno == errno.EOPNOTSUPP else 2)\n"
             "raise SystemExit(3)\n")
    r = subprocess.run([sys.executable, "-c", sonda], cwd=tempfile.gettempdir(),
                       preexec_fn=sem_o_tmpfile, capture_output=True)
    if r.returncode != 0:
        return f"o filtro seccomp sem O_TMPFILE não funciona aqui (estado {r.returncode})"
    return None


# As chamadas em volta do nome de uma saída e da vida de um temporário: a
# criação (openat), a trava (flock), os nomes (linkat, os renames), a remoção
# da sonda (unlink), os descarregamentos e a escrita das linhas na saída
# padrão. De cada uma, as da pasta de saída ou da saída padrão.
SINALIZADAS = {
    "openat": lambda linha: '"saida' in linha,
    "flock": lambda linha: True,
    "linkat": lambda linha: True,
    "rename": lambda linha: True,
    "renameat": lambda linha: True,
    "renameat2": lambda linha: True,
    "unlink": lambda linha: True,
    "unlinkat": lambda linha: True,
    "fdatasync": lambda linha: True,
    "fsync": lambda linha: True,
    "write": lambda linha: linha.startswith("write(1,"),
}
# O descarregamento de um grupo (syncfs) corre noutra linha de execução, com
# os sinais bloqueados: um sinal mandado a ela fica pendente ali e some com
# ela, e a execução é a mesma que sem ele.
NA_LINHA_DE_FUNDO = "syncfs"


def amostra(posicoes):
    """Todas as posições, ou, de muitas, as três primeiras, as três do meio e
    as três últimas."""
    if len(posicoes) <= 9:
        return posicoes
    meio = len(posicoes) // 2
    return sorted(set(posicoes[:3] + posicoes[meio - 1:meio + 2] + posicoes[-3:]))


class sinais_nas_chamadas(saidas_conferidas):
    """Um SIGTERM em cada chamada em volta do nome de uma saída e da vida de um
    temporário: antes dela, durante (ela acontece, e o tratador roda antes de
    o programa ver o resultado) e depois (na seguinte). Depois de cada um:
    nenhum temporário em `saida`; cada saída com o nome final e o texto novo
    tem a sua linha, e cada linha a sua saída inteira; o estado é o do
    sinal. Com temporários anônimos e com os nomeados desde a criação, e com
    a saída padrão lida de uma vez ou aos poucos."""

    # 40 entradas de nomes longos (linhas de uns 520 bytes: o lote de 16 KiB
    # sai no meio da execução), duas delas com uma saída antiga a substituir.
    ENTRADAS = [f"{i:02}_{'n' * 230}.txt" for i in range(40)]
    ANTIGAS = (ENTRADAS[4], ENTRADAS[17])

    # (caminho do temporário, o preexec_fn do processo)
    CAMINHOS = [("anonimo", sinais_padrao), ("nomeado", sem_o_tmpfile)]
    LEITORES = ("leitor_rapido", "leitor_lento")

    def setUp(self):
        super().setUp()
        self.exigir_strace()

    def montar(self):
        for pasta in ("entrada", "saida"):
            shutil.rmtree(self.caminho(pasta), ignore_errors=True)
        for nome in self.ENTRADAS:
            self.escrever("entrada/" + nome, f"texto de {nome[:2]}\n".encode())
        os.makedirs(self.caminho("saida"))
        for nome in self.ANTIGAS:
            os.chmod(self.escrever("saida/" + nome, b"antiga\r\n"), 0o600)

    def strace(self, *opcoes):
        return ["strace", "-f", "-qq", *opcoes, pp.config.programa]

    def rodar_com(self, comando, preparar, leitor):
        if leitor == "leitor_rapido":
            r = subprocess.run(comando, cwd=self.pasta, env=ambiente_sob_strace(),
                               stdin=subprocess.DEVNULL, capture_output=True,
                               preexec_fn=preparar, timeout=120)
            return r.returncode, r.stdout.decode(), r.stderr.decode()
        leitura, escrita = os.pipe()
        fcntl.fcntl(escrita, fcntl.F_SETPIPE_SZ, 4096)
        codigo, saida, erro = ler_aos_poucos(comando, self.pasta, "stdout", leitura, escrita,
                                             ambiente=ambiente_sob_strace(), preparar=preparar)
        return codigo, saida.decode(), erro.decode()

    def posicoes(self, preparar):
        """As posições (o when= do strace) de cada chamada sinalizada na linha
        principal, e quantas vezes o syncfs aparece."""
        self.montar()
        pasta_log = tempfile.mkdtemp(prefix="strace_")
        self.addCleanup(shutil.rmtree, pasta_log)
        log = os.path.join(pasta_log, "log")
        chamadas = ",".join([*SINALIZADAS, NA_LINHA_DE_FUNDO])
        codigo, _, erro = self.rodar_com(self.strace("-o", log, "-e", "trace=" + chamadas),
                                         preparar, "leitor_rapido")
        self.assertEqual((codigo, erro), (0, ""))
        principal, vistas, posicoes, fundo = None, collections.Counter(), {}, 0
        with open(log) as f:
            for linha in f:
                m = re.match(r"(\d+)\s+(\w+)\((.*)", linha)
                if m is None:
                    continue
                pid, chamada = m.group(1), m.group(2)
                principal = principal or pid
                if chamada == NA_LINHA_DE_FUNDO:
                    fundo += 1
                if pid != principal:
                    continue
                vistas[chamada] += 1
                if chamada in SINALIZADAS and SINALIZADAS[chamada](f"{chamada}({m.group(3)}"):
                    posicoes.setdefault(chamada, []).append(vistas[chamada])
        return posicoes, fundo

    def conferir_depois_do_sinal(self, caso, codigo, saida, erro, linhas, esperado):
        self.assertEqual((codigo, erro), esperado, caso)
        self.assertEqual(self.sobras(), [], caso)
        novas = sorted(nome for nome, dados in self.saidas().items()
                       if dados == convertido(self.ler("entrada/" + nome)))
        self.assertEqual(sorted(linhas), novas, f"{caso}: saída sem linha")

    def test_tabela(self):
        vistas = set()
        sem_o_filtro = motivo_sem_o_filtro()
        for caminho, preparar in self.CAMINHOS:
            if caminho == "nomeado" and sem_o_filtro:
                with self.subTest(caminho=caminho):
                    self.skipTest(sem_o_filtro)
                continue
            posicoes, fundo = self.posicoes(preparar)
            vistas |= {(caminho, c) for c in posicoes}
            casos = [(f"{chamada}_na_{n}a", chamada, n, (-signal.SIGTERM, ""))
                     for chamada, todas in sorted(posicoes.items()) for n in amostra(todas)]
            if fundo:
                casos.append((f"{NA_LINHA_DE_FUNDO}_na_linha_de_fundo", NA_LINHA_DE_FUNDO, 1,
                              (0, "")))
            for leitor in self.LEITORES:
                for nome, chamada, n, esperado in casos:
                    caso = f"{caminho}_{leitor}_{nome}"
                    with self.subTest(caso=caso):
                        self.montar()
                        comando = self.strace("-o", "/dev/null", "-e", f"trace={chamada}", "-e",
                                              f"inject={chamada}:signal=SIGTERM:when={n}")
                        codigo, saida, erro, linhas = self.rodar_conferindo(
                            lambda: self.rodar_com(comando, preparar, leitor))
                        self.conferir_depois_do_sinal(caso, codigo, saida, erro, linhas, esperado)
        # Os dois caminhos passaram pelas chamadas que criam, nomeiam e
        # renomeiam os temporários.
        esperadas = {("anonimo", "linkat"), ("anonimo", "rename"), ("anonimo", "write"),
                     ("nomeado", "openat"), ("nomeado", "flock"), ("nomeado", "renameat2"),
                     ("nomeado", "rename"), ("nomeado", "fdatasync")}
        if sem_o_filtro:
            esperadas = {v for v in esperadas if v[0] == "anonimo"}
        self.assertLessEqual(esperadas, vistas)


if __name__ == "__main__":
    pp.main()
