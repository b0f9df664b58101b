#!/usr/bin/env python3
"""Falhas provocadas, de ponta a ponta: um dispositivo que enche, uma leitura
com erro de E/S, pastas e arquivos trocados de lugar, permissões que faltam a
um usuário comum, uma entrada que some antes da sua vez e arquivos extremos.

Depois de cada execução que falha, confere as garantias: toda entrada igual
byte a byte, a saída de cada arquivo não alcançado intocada, nenhum arquivo
pela metade, um diagnóstico que nomeia o caminho e estado de saída diferente
de zero.

Uso: falhas.py --programa CAMINHO
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402

USUARIO_COMUM = 65534

# Os outros arquivos de cada cenário: convertidos se vêm antes do que falha na
# listagem, intocados se vêm depois.
OUTROS = {f"outro{i}.txt": f"texto de outro{i}\nsegunda linha\n".encode() for i in range(1, 5)}


def convertido(dados):
    """A saída esperada de um texto ASCII: cada LF como CR LF."""
    return dados.replace(b"\n", b"\r\n")


def tem_aberto(pid, caminho):
    """Se o processo tem o arquivo aberto."""
    pasta = f"/proc/{pid}/fd"
    try:
        return any(os.readlink(os.path.join(pasta, fd)) == caminho for fd in os.listdir(pasta))
    except OSError:
        return False


def parado_no_pipe(pid):
    """Se o processo dorme numa escrita em pipe; verdadeiro também quando o
    núcleo não mostra onde um processo dorme."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            onde = f.read()
    except OSError:
        return True
    return onde in ("", "0") or "pipe_write" in onde


class falhas_provocadas(pp.caso):
    """Cada cenário monta a pasta com `falha.txt` e os OUTROS (com saídas
    antigas), estraga alguma coisa e roda o programa."""

    def setUp(self):
        super().setUp()
        if pp.no_windows():
            self.skipTest("falhas provocadas com recursos do Linux")

    def montar(self, com_saidas_antigas=True):
        self.escrever("entrada/falha.txt", b"o arquivo que falha\n")
        for nome, dados in OUTROS.items():
            self.escrever("entrada/" + nome, dados)
            if com_saidas_antigas:
                self.escrever("saida/" + nome, b"antiga de " + nome.encode())
        os.makedirs(self.caminho("saida"), exist_ok=True)

    def como_usuario_comum(self):
        """O usuário que roda o programa nos cenários de permissão: como root
        (o CI), todos os arquivos passam a ser do usuário comum, e o programa
        roda como ele; fora de root, o próprio usuário já é comum."""
        if os.geteuid() != 0:
            return None
        if shutil.which("setpriv") is None:
            self.skipTest("setpriv ausente")
        for raiz, pastas, arquivos in os.walk(self.pasta):
            for nome in [raiz] + [os.path.join(raiz, n) for n in pastas + arquivos]:
                os.lchown(nome, USUARIO_COMUM, USUARIO_COMUM)
        return USUARIO_COMUM

    def modos(self):
        r = {}
        for raiz, pastas, arquivos in os.walk(self.pasta):
            for nome in pastas + arquivos:
                c = os.path.join(raiz, nome)
                r[os.path.relpath(c, self.pasta)] = os.lstat(c).st_mode
        return r

    def rodar_e_conferir(self, caminho_da_falha, motivo, usuario=None, saida_da_falha=None,
                         rodar=None):
        """Roda o programa e confere todas as garantias de uma execução que
        falha em `caminho_da_falha` (como o diagnóstico o escreve).
        `saida_da_falha` é o caminho de saída do arquivo que falha, que pode
        sumir, mas nunca ficar pela metade. `rodar` substitui o modo comum de
        rodar o programa."""
        antes, modos_antes = self.instantaneo(), self.modos()
        codigo, saida, erro = rodar() if rodar else self.rodar(usuario=usuario)
        linha = self.assert_falhou(codigo, saida, erro, caminho_da_falha)
        self.assertIn(motivo, linha)
        depois, modos_depois = self.instantaneo(), self.modos()

        # As linhas de progresso são só as dos OUTROS convertidos antes da
        # falha, cada um uma vez.
        linhas = saida.splitlines(keepends=True)
        reportados = [n for n in OUTROS if pp.linha_progresso(n) in linhas]
        self.assertEqual(len(linhas), len(reportados), saida)

        for rel in sorted(set(antes) | set(depois)):
            with self.subTest(rel):
                if rel.startswith("saida" + os.sep) and os.path.basename(rel) in reportados:
                    nome = os.path.basename(rel)
                    self.assertEqual(depois.get(rel), convertido(OUTROS[nome]))
                elif rel == saida_da_falha and rel not in depois:
                    pass  # o incompleto foi removido
                else:
                    # Entradas, saídas não alcançadas e tudo o mais: intocados,
                    # bytes e permissões.
                    self.assertEqual(depois.get(rel), antes.get(rel))
                    self.assertEqual(modos_depois.get(rel), modos_antes.get(rel))
        return linha

    # Um dispositivo que enche.

    def test_saida_e_link_para_dev_full(self):
        self.montar()
        os.symlink("/dev/full", self.caminho("saida/falha.txt"))
        self.rodar_e_conferir("saida/falha.txt", "não há espaço livre", None, "saida/falha.txt")

    def montar_tmpfs_na_saida(self, opcoes):
        if os.geteuid() != 0:
            self.skipTest("montar um tmpfs pede root")
        saida = self.caminho("saida")
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", opcoes, "tmpfs", saida],
                           capture_output=True)
        if r.returncode != 0:
            self.skipTest("não foi possível montar um tmpfs: " + r.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", saida])

    def test_pasta_de_saida_enche_no_meio_do_arquivo(self):
        self.montar(com_saidas_antigas=False)
        self.montar_tmpfs_na_saida("size=64k")
        for nome in OUTROS:
            self.escrever("saida/" + nome, b"antiga de " + nome.encode())
        # Maior que o tmpfs inteiro: a gravação começa e para no meio.
        self.escrever("entrada/falha.txt", (b"x" * 99 + b"\n") * 3000)
        linha = self.rodar_e_conferir("saida/falha.txt", "não há espaço livre", None,
                                      "saida/falha.txt")
        self.assertIn("incompleto foi removido", linha)
        self.assertFalse(os.path.lexists(self.caminho("saida/falha.txt")))

    def test_pasta_de_saida_num_sistema_somente_leitura(self):
        self.montar(com_saidas_antigas=False)
        self.montar_tmpfs_na_saida("ro")
        self.rodar_e_conferir(f"saida{os.sep}", "sistema de arquivos somente leitura")

    def test_saida_e_fifo_cujo_leitor_fecha(self):
        # O leitor abre o FIFO antes do programa (sem leitor, a abertura
        # falharia de outro modo) e só o fecha depois que o programa o abriu:
        # a escrita, feita antes ou depois desse fechamento, recebe EPIPE.
        self.montar()
        self.escrever("entrada/falha.txt", b"linha de texto\n" * 20000)
        fifo = self.caminho("saida/falha.txt")
        os.mkfifo(fifo)

        def rodar():
            leitor = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            processo = subprocess.Popen([pp.config.programa], cwd=self.pasta,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
            try:
                limite = time.monotonic() + 60
                while not tem_aberto(processo.pid, fifo) and processo.poll() is None:
                    self.assertLess(time.monotonic(), limite, "o programa não abriu o FIFO")
                    time.sleep(0.01)
            finally:
                os.close(leitor)
            saida, erro = processo.communicate(timeout=60)
            return processo.returncode, saida.decode(), erro.decode()

        self.rodar_e_conferir("saida/falha.txt", "quem a lia já a fechou", None,
                              "saida/falha.txt", rodar)

    # Uma leitura que falha.

    def test_leitura_com_erro_de_entrada_e_saida(self):
        # Ler /proc/self/mem a partir do início falha sempre com EIO: o
        # endereço 0 nunca está mapeado. É um arquivo regular para stat.
        self.montar()
        os.remove(self.caminho("entrada/falha.txt"))
        os.symlink("/proc/self/mem", self.caminho("entrada/falha.txt"))
        self.escrever("saida/falha.txt", b"antiga")
        self.rodar_e_conferir("entrada/falha.txt", "erro de entrada/saída")

    # Pastas e arquivos fora do lugar.

    def test_pasta_no_lugar_do_arquivo_de_saida(self):
        self.montar()
        self.escrever("saida/falha.txt/dentro", b"de dentro")
        self.rodar_e_conferir("saida/falha.txt", "é uma pasta")

    def test_arquivo_no_lugar_da_pasta_de_entrada(self):
        self.montar()
        shutil.rmtree(self.caminho("entrada"))
        self.escrever("entrada", b"sou um arquivo")
        self.rodar_e_conferir("entrada", "não é uma pasta")

    def test_arquivo_no_lugar_da_pasta_de_saida(self):
        self.montar()
        shutil.rmtree(self.caminho("saida"))
        self.escrever("saida", b"sou um arquivo")
        self.rodar_e_conferir("saida", "não é uma pasta")

    # Uma saída que leva a outra entrada: gravá-la destruiria essa entrada.

    def test_saida_e_link_simbolico_para_outra_entrada(self):
        self.montar()
        os.symlink("../entrada/outro1.txt", self.caminho("saida/falha.txt"))
        linha = self.rodar_e_conferir("saida/falha.txt", "entrada/outro1.txt")
        self.assertIn("a entrada não foi alterada", linha)

    def test_saida_e_link_fisico_de_outra_entrada(self):
        self.montar()
        os.link(self.caminho("entrada/outro1.txt"), self.caminho("saida/falha.txt"))
        self.rodar_e_conferir("saida/falha.txt", "entrada/outro1.txt")

    # Permissões que faltam a um usuário comum.

    def test_saida_somente_leitura(self):
        self.montar()
        self.escrever("saida/falha.txt", b"antiga")
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("saida/falha.txt"), 0o444)
        self.rodar_e_conferir("saida/falha.txt", "permissão negada", usuario)

    def test_entrada_sem_permissao_de_leitura(self):
        self.montar()
        self.escrever("saida/falha.txt", b"antiga")
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("entrada/falha.txt"), 0o000)
        self.rodar_e_conferir("entrada/falha.txt", "permissão negada", usuario)

    def test_pasta_de_entrada_que_nao_pode_ser_listada(self):
        self.montar()
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("entrada"), 0o333)
        self.rodar_e_conferir("entrada", "permissão negada", usuario)

    def test_pasta_de_saida_sem_escrita(self):
        # As saídas antigas dos outros podem ser esvaziadas e regravadas; só a
        # de falha.txt precisaria ser criada na pasta.
        self.montar()
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("saida"), 0o555)
        self.rodar_e_conferir("saida/falha.txt", "permissão negada", usuario)

    # Uma saída padrão que ninguém mais lê.

    def test_saida_padrao_sem_leitor(self):
        self.escrever("entrada/a.txt", b"linha\n")
        self.escrever("saida/a.txt", b"antiga")
        leitura, escrita = os.pipe()
        os.close(leitura)
        with os.fdopen(escrita, "wb") as fechada:
            r = subprocess.run([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                               stdout=fechada, stderr=subprocess.PIPE, timeout=60)
        erro = r.stderr.decode()
        self.assert_falhou(r.returncode, "", erro, "saída padrão")
        # O arquivo convertido antes da linha de progresso fica convertido.
        self.assertEqual(self.ler("saida/a.txt"), b"linha\r\n")
        self.assertEqual(self.ler("entrada/a.txt"), b"linha\n")

    # Arquivos extremos.

    def test_so_marca_de_ordem_de_bytes(self):
        self.montar()
        self.escrever("entrada/falha.txt", b"\xef\xbb\xbf")
        self.rodar_e_conferir("saida/falha.txt", "marca de ordem de bytes")
        self.assertFalse(os.path.lexists(self.caminho("saida/falha.txt")))


@pp.so_1252
class arquivos_extremos(pp.caso):
    def test_convertidos_inteiros(self):
        casos = [
            # Uma linha de 100 MiB sem fim de linha, com um caractere de dois
            # bytes no meio de cada bloco de 1 KiB.
            ("linha_muito_longa.txt", (b"a" * 1021 + "é".encode()) * (100 * 1024),
             (b"a" * 1021 + b"\xe9") * (100 * 1024)),
            ("so_crs.txt", b"\r" * 100000, b"\r\n" * 100000),
            ("so_um_cr.txt", b"\r", b"\r\n"),
        ]
        for nome, entrada, _ in casos:
            self.escrever("entrada/" + nome, entrada)
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        for nome, entrada, esperado in casos:
            with self.subTest(nome):
                self.assertTrue(self.ler("saida/" + nome) == esperado)
                self.assertTrue(self.ler("entrada/" + nome) == entrada)


class entrada_que_muda_antes_da_vez(pp.caso):
    """Uma entrada listada que some (ou deixa de ser arquivo) antes da sua vez
    é pulada sem uma palavra.

    Sem janela de tempo: a saída padrão do programa é um pipe já cheio. O
    programa lista a pasta, converte o primeiro dos dois arquivos e fica
    parado na linha de progresso até o pipe ser esvaziado; só então chega ao
    segundo. O teste espera a saída do primeiro aparecer (prova de que a
    listagem já foi feita), muda o segundo e só depois esvazia o pipe.
    """

    MUDANCAS = [
        ("apagada", lambda c: os.remove(c)),
        ("trocada_por_pasta", lambda c: (os.remove(c), os.mkdir(c))),
        ("trocada_por_link_sem_destino", lambda c: (os.remove(c), os.symlink("sumiu", c))),
    ]

    def setUp(self):
        super().setUp()
        if pp.no_windows() or pp.config.executor:
            self.skipTest("pipe cheio como saída padrão do Linux")

    def rodar_mudando_o_segundo(self, mudar):
        nomes = ["um.txt", "dois.txt"]
        for nome in nomes:
            self.escrever("entrada/" + nome, nome.encode())
        os.makedirs(self.caminho("saida"))

        leitura, escrita = os.pipe()
        os.set_blocking(escrita, False)
        enchimento = 0
        for tamanho in (65536, 1):
            try:
                while True:
                    enchimento += os.write(escrita, b"#" * tamanho)
            except BlockingIOError:
                pass
        # O programa herda a mesma descrição de arquivo: de volta ao modo
        # bloqueante, ou ele receberia EAGAIN em vez de esperar.
        os.set_blocking(escrita, True)
        processo = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                                    stdout=escrita, stderr=subprocess.PIPE)
        os.close(escrita)
        try:
            limite = time.monotonic() + 60
            primeiro = []
            while not primeiro and time.monotonic() < limite:
                primeiro = os.listdir(self.caminho("saida"))
                time.sleep(0.01)
            self.assertEqual(len(primeiro), 1, "o programa não chegou ao primeiro arquivo")
            # Onde o núcleo o mostra, confirma que o programa está parado na
            # escrita da linha de progresso.
            while time.monotonic() < limite and not parado_no_pipe(processo.pid):
                time.sleep(0.01)
            segundo = next(n for n in nomes if n != primeiro[0])
            mudar(self.caminho("entrada", segundo))
        finally:
            with os.fdopen(leitura, "rb") as f:
                lido = f.read()
            erro = processo.stderr.read()
            processo.stderr.close()
            processo.wait(timeout=60)
        self.assertEqual(lido[:enchimento], b"#" * enchimento)
        return primeiro[0], processo.returncode, lido[enchimento:].decode(), erro.decode()

    def conferir_pulada_sem_uma_palavra(self, mudar):
        primeiro, codigo, saida, erro = self.rodar_mudando_o_segundo(mudar)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, pp.linha_progresso(primeiro) + pp.fecho())
        self.assertEqual(os.listdir(self.caminho("saida")), [primeiro])
        self.assertEqual(self.ler("saida/" + primeiro), primeiro.encode())


# Um teste por mudança, cada um com a sua pasta de trabalho.
for _nome, _mudar in entrada_que_muda_antes_da_vez.MUDANCAS:
    setattr(entrada_que_muda_antes_da_vez, "test_" + _nome,
            lambda self, mudar=_mudar: self.conferir_pulada_sem_uma_palavra(mudar))

if __name__ == "__main__":
    pp.main()
