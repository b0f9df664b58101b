#!/usr/bin/env python3
"""Saídas inteiras, de ponta a ponta, onde o programa divide o mundo com
outros: uma execução vizinha noutro espaço de processos, sobras de execuções
mortas, fluxos padrão fechados por quem o iniciou, um leitor lento na saída
padrão, nomes que não são candidatos, o acesso de uma saída antiga e pastas
que não distinguem maiúsculas de minúsculas.

Os instantes que importam são provocados, não esperados: o strace para o
processo ou manda o sinal exatamente numa chamada ao sistema, e o pipe da
saída padrão, pequeno e sem leitor, prende o programa no meio de um lote.

Depois de cada execução, as garantias de sempre: toda entrada com os mesmos
bytes, nada fora de `saida` mudado, cada linha de progresso inteira, uma só
vez, e a sua saída com exatamente a conversão da sua entrada; e toda saída
com a conversão da entrada de mesmo nome ou com o que tinha antes.

Uso: falhas_saidas.py --programa CAMINHO
"""
import fcntl
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from garantias import PREFIXO_TEMPORARIO, USUARIO_COMUM, parado_na_escrita  # noqa: E402


def ambiente_sob_strace():
    """O ambiente de um processo seguido pelo strace: a procura de vazamentos
    do AddressSanitizer não funciona sob ptrace (o resto dele, sim)."""
    opcoes = os.environ.get("ASAN_OPTIONS", "")
    return {**os.environ, "ASAN_OPTIONS": (opcoes + ":" if opcoes else "") + "detect_leaks=0"}


def sinais_padrao():
    """Para o processo filho: os sinais dos testes com a ação padrão, mesmo
    que quem rodou a suíte os tenha mandado ignorar (um shell em segundo
    plano ignora o SIGINT), e sem arquivo de core."""
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


class saidas_conferidas(pp.caso):
    """A pasta de trabalho e as conferências comuns a todos os cenários."""

    def setUp(self):
        super().setUp()
        if pp.no_windows():
            self.skipTest("processos, sinais e montagens do Linux")

    # O que os cenários precisam do sistema.

    def exigir_strace(self):
        if shutil.which("strace") is None:
            self.skipTest("strace ausente")
        r = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
        if r.returncode != 0:
            self.skipTest("o strace não consegue seguir processos aqui: "
                          + r.stderr.decode().strip())

    def exigir_root(self, para):
        if os.geteuid() != 0:
            self.skipTest(f"{para} pede root")

    def exigir_espaco_de_processos(self):
        self.exigir_root("um espaço de processos novo")
        r = subprocess.run(["unshare", "-p", "-f", "--mount-proc", "true"], capture_output=True)
        if r.returncode != 0:
            self.skipTest("unshare -p -f --mount-proc não funciona aqui: "
                          + r.stderr.decode().strip())


class temporarios_travados(saidas_conferidas):
    """O temporário de uma execução viva é dela, em qualquer espaço de
    processos; uma sobra é só o temporário cuja trava ninguém segura, diga o
    seu nome o processo que disser."""

    def test_execucao_vizinha_noutro_espaco_de_processos_nao_remove_o_temporario_vivo(self):
        # A execução A substitui uma saída antiga. O strace a para depois de
        # cada chamada ao sistema que mexe com arquivos; em cada parada em
        # que o seu temporário tem nome (do nome ao rename), uma execução
        # vizinha, num espaço de processos em que o número de processo do
        # nome não existe, lista a mesma pasta e substitui a mesma saída.
        self.exigir_strace()
        self.exigir_espaco_de_processos()
        self.escrever("entrada/a.txt", b"texto novo\n")
        self.escrever("saida/a.txt", b"antiga\r\n")
        pasta_log = tempfile.mkdtemp(prefix="strace_")
        self.addCleanup(shutil.rmtree, pasta_log)
        log = os.path.join(pasta_log, "log")
        instantes = []

        def vizinha(depois_de):
            temporario = self.sobras()
            r = subprocess.run(["unshare", "-p", "-f", "--mount-proc", pp.config.programa],
                               cwd=self.pasta, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60)
            self.assertEqual((r.returncode, r.stderr.decode(), r.stdout.decode()),
                             (0, "", pp.linha_progresso("a.txt") + pp.fecho()))
            self.assertEqual(self.sobras(), temporario,
                             f"a vizinha removeu o temporário vivo, parado depois de {depois_de}")
            instantes.append(depois_de)

        def rodar():
            a = subprocess.Popen(
                ["strace", "-f", "-o", log, "-e", "trace=%file,%desc",
                 "-e", "inject=%file,%desc:signal=SIGSTOP", pp.config.programa],
                cwd=self.pasta, env=ambiente_sob_strace(), stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            chamada, pid, lido = "", None, ""
            try:
                limite = time.monotonic() + 60
                while a.poll() is None:
                    self.assertLess(time.monotonic(), limite, "a execução A não terminou")
                    linhas = []
                    if os.path.exists(log):
                        with open(log) as f:
                            f.seek(len(lido))
                            novo = f.read()
                        # Só linhas completas; o resto, na próxima leitura.
                        novo = novo[:novo.rfind("\n") + 1]
                        lido += novo
                        linhas = novo.splitlines()
                    parada = False
                    for linha in linhas:
                        # O strace alinha o número do processo à direita
                        # numa coluna: um ou mais espaços o separam.
                        pid, _, resto = linha.partition(" ")
                        resto = resto.lstrip(" ")
                        if resto == "--- stopped by SIGSTOP ---":
                            parada = True
                        elif not resto.startswith("---"):
                            chamada = resto
                    if not parada:
                        time.sleep(0.001)
                        continue
                    if self.sobras():
                        vizinha(chamada)
                    os.kill(int(pid), signal.SIGCONT)
                saida, erro = a.communicate(timeout=60)
            finally:
                if a.poll() is None:
                    if pid is not None:
                        os.kill(int(pid), signal.SIGKILL)
                    a.kill()
                    a.communicate()
            return a.returncode, saida.decode(), erro.decode()

        codigo, saida, erro, _ = self.rodar_conferindo(rodar)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, pp.linha_progresso("a.txt") + pp.fecho())
        self.assertEqual(self.sobras(), [])
        # Ao menos logo depois do nome e logo antes do rename.
        self.assertGreaterEqual(len(instantes), 2, instantes)

    def test_sobra_de_execucao_morta_como_processo_1(self):
        # Num contêiner, o programa pode ser o processo 1 do seu espaço de
        # processos. Morto sem aviso entre dar nome ao temporário e o rename,
        # ele deixa uma sobra com o seu número, 1, que a execução seguinte
        # remove.
        self.exigir_strace()
        self.exigir_espaco_de_processos()
        self.escrever("entrada/a.txt", b"texto novo\n")
        self.escrever("saida/a.txt", b"antiga\r\n")
        chamadas = "rename,renameat,renameat2"
        morta = subprocess.run(
            ["strace", "-f", "-o", "/dev/null", "-e", "trace=" + chamadas,
             "-e", f"inject={chamadas}:signal=SIGKILL:when=1",
             "unshare", "-p", "-f", "--mount-proc", pp.config.programa],
            cwd=self.pasta, env=ambiente_sob_strace(), stdin=subprocess.DEVNULL,
            capture_output=True, timeout=60)
        sobras = self.sobras()
        self.assertEqual(len(sobras), 1, morta.stderr.decode())
        self.assertTrue(sobras[0].startswith(PREFIXO_TEMPORARIO + "1-"), sobras)
        self.assertEqual(self.ler("saida/a.txt"), b"antiga\r\n")
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, pp.linha_progresso("a.txt") + pp.fecho())
        self.assertEqual(self.sobras(), [])

    def test_sobra_e_o_temporario_que_ninguem_trava(self):
        morto = subprocess.Popen(["true"])
        morto.wait()
        # (caso, número de processo no nome, travado por outro, removido)
        casos = [
            # O processo 1 de um contêiner é o ponto de entrada, sempre vivo.
            ("do_processo_1_sem_trava", 1, False, True),
            ("de_processo_vivo_sem_trava", os.getpid(), False, True),
            ("de_processo_morto_travado", morto.pid, True, False),
        ]
        self.escrever("entrada/a.txt", b"texto\n")
        for i, (_, processo, travado, _) in enumerate(casos):
            c = self.escrever(f"saida/{PREFIXO_TEMPORARIO}{processo}-{i:016x}.tmp", b"metade")
            if travado:
                f = open(c, "rb")
                self.addCleanup(f.close)
                fcntl.flock(f, fcntl.LOCK_EX)
        codigo, _, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        for i, (caso, processo, _, removido) in enumerate(casos):
            with self.subTest(caso=caso):
                nome = f"saida/{PREFIXO_TEMPORARIO}{processo}-{i:016x}.tmp"
                self.assertEqual(os.path.lexists(self.caminho(nome)), not removido)


class fluxos_padrao_fechados(saidas_conferidas):
    """Um fluxo padrão fechado por quem iniciou o programa nunca passa a ser
    um arquivo de saída: nem uma interrupção escreve linhas de progresso
    numa saída gravada, e a saída padrão fechada continua uma falha."""

    # (caso, o que o shell fecha, o sinal mandado logo depois de a terceira
    # saída receber o nome, com linhas de progresso à espera no lote)
    CASOS = [
        ("saida_fechada_e_sigterm", ">&-", signal.SIGTERM),
        ("saida_fechada_e_sigint", ">&-", signal.SIGINT),
        ("saida_e_erro_fechadas_e_sighup", ">&- 2>&-", signal.SIGHUP),
        ("entrada_e_saida_fechadas_e_sigterm", "<&- >&-", signal.SIGTERM),
        ("saida_fechada_sem_sinal", ">&-", None),
    ]

    def test_tabela(self):
        self.exigir_strace()
        for caso, fechados, sinal in self.CASOS:
            with self.subTest(caso=caso):
                self.setUp()
                for nome in ("a.txt", "b.txt", "c.txt", "d.txt"):
                    self.escrever("entrada/" + nome, f"texto de {nome}\n".encode())
                os.makedirs(self.caminho("saida"))
                comando = ["sh", "-c", f'exec "$0" {fechados}', pp.config.programa]
                if sinal is not None:
                    comando = ["strace", "-f", "-o", "/dev/null", "-e", "trace=linkat",
                               "-e", f"inject=linkat:signal={sinal.name}:when=3", *comando]

                def rodar():
                    r = subprocess.run(comando, cwd=self.pasta, env=ambiente_sob_strace(),
                                       stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       preexec_fn=sinais_padrao, timeout=60)
                    return r.returncode, "", r.stderr.decode()

                codigo, _, erro, _ = self.rodar_conferindo(rodar)
                if sinal is None:
                    # A falha vem quando o lote sai, depois de ao menos um
                    # arquivo convertido.
                    self.assertEqual(codigo, 1, erro)
                    self.assertTrue(erro.startswith(
                        "utf8_para_ansi: não foi possível escrever na saída padrão: "), erro)
                    self.assertGreaterEqual(len(self.saidas()), 1)
                else:
                    # A interrupção veio com arquivos já convertidos e as
                    # suas linhas à espera.
                    self.assertEqual(codigo, -sinal, erro)
                    self.assertGreaterEqual(len(self.saidas()), 2)
                self.assertEqual(self.sobras(), [])


class interrupcao_no_meio_do_lote(saidas_conferidas):
    """Uma interrupção no meio da escrita de um lote de linhas para um
    leitor lento, mas vivo: as linhas que faltavam saem, nenhuma cortada,
    nenhuma perdida, nenhuma duas vezes."""

    def test_sinal_com_o_lote_escrito_pela_metade(self):
        # O pipe da saída padrão tem só 8 KiB e ninguém o lê: o programa
        # enche-o e fica preso na escrita, com o lote pela metade (na
        # compilação de tamanhos pequenos, antes do primeiro byte de um deles).
        # Só então vem o sinal, e o leitor começa a ler, devagar.
        nomes = [f"arquivo_{i:03}.txt" for i in range(400)]
        for nome in nomes:
            self.escrever("entrada/" + nome, f"texto de {nome}\n".encode())
        os.makedirs(self.caminho("saida"))
        ordem = [n for n in os.listdir(self.caminho("entrada"))]
        leitura, escrita = os.pipe()
        fcntl.fcntl(escrita, fcntl.F_SETPIPE_SZ, 8192)
        capacidade = fcntl.fcntl(escrita, fcntl.F_GETPIPE_SZ)
        # Mais linhas do que cabem no pipe: o programa não pode terminar.
        self.assertGreater(len(pp.linha_progresso(nomes[0]).encode()) * len(nomes),
                           2 * capacidade)

        def no_pipe():
            n = bytearray(4)
            fcntl.ioctl(leitura, termios.FIONREAD, n)
            return int.from_bytes(n, sys.byteorder)

        def rodar():
            p = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                                 stdout=escrita, stderr=subprocess.PIPE, preexec_fn=sinais_padrao)
            os.close(escrita)
            lido = b""
            try:
                limite = time.monotonic() + 60
                while time.monotonic() < limite and p.poll() is None:
                    if no_pipe() >= capacidade - 512 and parado_na_escrita(p.pid):
                        break
                    time.sleep(0.005)
                self.assertIsNone(p.poll(), "o programa terminou sem ficar preso no pipe")
                self.assertGreaterEqual(no_pipe(), capacidade - 512, "o pipe não encheu")
                antes_do_sinal = no_pipe()
                os.kill(p.pid, signal.SIGTERM)
                while True:
                    pedaco = os.read(leitura, 1024)
                    if not pedaco:
                        break
                    lido += pedaco
                    time.sleep(0.002)
                erro = p.stderr.read()
                p.wait(timeout=60)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
                p.stderr.close()
                os.close(leitura)
            # O tratador escreveu o que faltava depois do sinal.
            self.assertGreater(len(lido), antes_do_sinal, "nada saiu depois do sinal")
            return p.returncode, lido.decode("utf-8", "surrogateescape"), erro.decode()

        codigo, _, erro, linhas = self.rodar_conferindo(rodar)
        self.assertEqual((codigo, erro), (-signal.SIGTERM, ""))
        # As linhas são as dos primeiros arquivos da listagem, na ordem; só a
        # do último convertido, que ainda não tinha entrado no lote, pode
        # faltar.
        convertidos = sorted(self.saidas())
        self.assertEqual(linhas, ordem[:len(linhas)])
        self.assertEqual(convertidos, sorted(ordem[:len(convertidos)]))
        self.assertIn(len(convertidos) - len(linhas), (0, 1))


class so_candidatas_sao_entradas(saidas_conferidas):
    """Um nome que não termina em .txt nunca é examinado: nem um link dele
    para uma saída para a execução. A saída é substituída, e o link físico
    continua com o que tinha."""

    CASOS = [
        ("link_simbolico_para_a_saida",
         lambda c, alvo: os.symlink(os.path.relpath(alvo, os.path.dirname(c)), c), "ultimo"),
        ("link_fisico_da_saida", lambda c, alvo: os.link(alvo, c), "relatorio.bak"),
    ]

    def test_tabela(self):
        for caso, ligar, nome in self.CASOS:
            with self.subTest(caso=caso):
                self.setUp()
                self.escrever("entrada/a.txt", b"texto novo\n")
                alvo = self.escrever("saida/a.txt", b"antiga\r\n")
                ligar(self.caminho("entrada", nome), alvo)
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual((codigo, erro, saida),
                                 (0, "", pp.linha_progresso("a.txt") + pp.fecho()))
                self.assertEqual(self.ler("saida/a.txt"), b"texto novo\r\n")
                self.assertEqual(self.sobras(), [])


class acesso_da_saida_substituida(saidas_conferidas):
    """Uma saída substituída guarda os bits de permissão e, onde o processo
    pode, o dono e o grupo; uma saída nova tem os de sempre (0666 sem os bits
    da umask)."""

    UMASK = 0o002

    def test_permissoes_e_dono(self):
        eu = (os.geteuid(), os.getegid())
        # (saída, modo antigo, dono antigo, modo e dono esperados); None: sem
        # saída antiga.
        casos = [
            ("privada.txt", 0o600, None, 0o600, eu),
            ("do_grupo.txt", 0o640, None, 0o640, eu),
            ("nova.txt", None, None, 0o666 & ~self.UMASK, eu),
        ]
        if os.geteuid() == 0:
            comum = (USUARIO_COMUM, USUARIO_COMUM)
            casos.append(("de_outro_dono.txt", 0o604, comum, 0o604, comum))
        for nome, modo, dono, _, _ in casos:
            self.escrever("entrada/" + nome, f"novo {nome}\n".encode())
            if modo is not None:
                c = self.escrever("saida/" + nome, b"antiga\r\n")
                if dono is not None:
                    os.chown(c, *dono)
                os.chmod(c, modo)
        os.makedirs(self.caminho("saida"), exist_ok=True)

        codigo, _, erro, linhas = self.rodar_conferindo(
            lambda: self.rodar(preparar=lambda: os.umask(self.UMASK)))
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(sorted(linhas), sorted(c[0] for c in casos))
        for nome, _, _, modo, dono in casos:
            with self.subTest(saida=nome):
                st = os.lstat(self.caminho("saida", nome))
                self.assertEqual(oct(stat.S_IMODE(st.st_mode)), oct(modo))
                self.assertEqual((st.st_uid, st.st_gid), dono)


class saidas_em_grupos(saidas_conferidas):
    """As saídas esperam o nome em grupos de temporários abertos; um limite
    baixo de arquivos abertos encolhe os grupos (até uma saída por vez), e
    a execução converte tudo, com as linhas na ordem da listagem."""

    def test_limite_de_arquivos_abertos(self):
        entradas = {f"g{i:03}.txt": f"saida {i} em grupo\n".encode() for i in range(70)}
        # (caso, o limite de arquivos abertos; None: o de sempre)
        casos = [("um_por_vez", 16), ("grupos_pequenos", 70), ("de_sempre", None)]
        for caso, limite in casos:
            with self.subTest(caso=caso):
                self.setUp()
                for nome, dados in entradas.items():
                    self.escrever("entrada/" + nome, dados)

                def limitar(limite=limite):
                    if limite is not None:
                        resource.setrlimit(resource.RLIMIT_NOFILE, (limite, limite))

                codigo, saida, erro, linhas = self.rodar_conferindo(
                    lambda: self.rodar(preparar=limitar))
                self.assertEqual((codigo, erro), (0, ""))
                self.assertEqual(linhas, self.listados("entrada"))
                self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(entradas))

    def listados(self, pasta):
        """Os nomes na ordem em que a listagem da pasta os dá."""
        return [e.name for e in os.scandir(self.caminho(pasta))]

class pasta_de_saida_sem_caixa(saidas_conferidas):
    """Numa pasta de saída que não distingue maiúsculas, duas entradas que só
    diferem na caixa de uma letra de qualquer escrita dariam a mesma saída: a
    segunda é uma falha, e a primeira continua com a sua saída e a sua
    linha."""

    PARES = [("œuvre.txt", "ŒUVRE.txt"), ("šum.txt", "ŠUM.txt"), ("ÿ.txt", "Ÿ.txt"),
             ("łza.txt", "ŁZA.txt"), ("дом.txt", "ДОМ.txt"), ("άλμα.txt", "ΆΛΜΑ.txt")]

    def test_pares_de_caixa_de_outras_escritas(self):
        self.montar_exfat_na_saida()
        for minuscula, maiuscula in self.PARES:
            with self.subTest(caso=minuscula):
                for pasta in ("entrada", "saida"):
                    os.makedirs(self.caminho(pasta), exist_ok=True)
                    for nome in os.listdir(self.caminho(pasta)):
                        os.remove(self.caminho(pasta, nome))
                self.escrever("entrada/" + minuscula, b"minusculas\n")
                self.escrever("entrada/" + maiuscula, b"MAIUSCULAS\n")
                codigo, saida, erro, linhas = self.rodar_conferindo()
                self.assertEqual(len(linhas), 1, saida)
                primeira = linhas[0]
                segunda = maiuscula if primeira == minuscula else minuscula
                self.assertEqual(saida, pp.linha_progresso(primeira))
                self.assertEqual((codigo, erro), (1, pp.diagnostico(
                    f"não foi possível gravar saida/{segunda}: a pasta de saída não distingue "
                    f"maiúsculas de minúsculas, e entrada/{primeira} já foi convertido nesse "
                    "mesmo caminho nesta execução; nada foi gravado")))
                self.assertEqual(os.listdir(self.caminho("saida")), [primeira])


class separadores_de_outros_sistemas(saidas_conferidas):
    """No Linux, \\ e : são caracteres de nome como outros."""

    def test_barra_invertida_e_dois_pontos(self):
        nomes = ["a\\b.txt", "b:a.txt", "c:\\d.txt"]
        for nome in nomes:
            self.escrever("entrada/" + nome, f"texto de {nome}\n".encode())
        codigo, saida, erro, linhas = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(sorted(linhas), sorted(nomes))
        self.assertEqual(sorted(self.saidas()), sorted(nomes))


if __name__ == "__main__":
    pp.main()
