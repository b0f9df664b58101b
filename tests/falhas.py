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
import resource
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
import garantias  # noqa: E402
from garantias import convertido, parado_na_escrita  # noqa: E402

# Os outros arquivos de cada cenário: convertidos se vêm antes do que falha na
# listagem, intocados se vêm depois.
OUTROS = {f"outro{i}.txt": f"texto de outro{i}\nsegunda linha\n".encode() for i in range(1, 5)}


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

    def montar_tmpfs_na_saida(self, opcoes):
        if os.geteuid() != 0:
            self.skipTest("montar um tmpfs pede root")
        saida = self.caminho("saida")
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", opcoes, "tmpfs", saida],
                           capture_output=True)
        if r.returncode != 0:
            self.skipTest("não foi possível montar um tmpfs: " + r.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", saida])

    # O arquivo passa de 1 MiB: o programa o converte e grava em pedaços, e
    # o temporário já recebeu alguns quando a falha vem. Ela tem de aparecer
    # igual no primeiro pedaço e num adiante.
    GRANDE = (b"x" * 99 + b"\n") * 12000

    def pasta_de_saida_enche(self, tamanho, com_antiga=False):
        self.montar(com_saidas_antigas=False)
        self.montar_tmpfs_na_saida("size=" + tamanho)
        for nome in OUTROS:
            self.escrever("saida/" + nome, b"antiga de " + nome.encode())
        if com_antiga:
            self.escrever("saida/falha.txt", b"antiga de falha.txt")
        # Maior que o tmpfs inteiro: a gravação começa e para no meio.
        self.escrever("entrada/falha.txt", self.GRANDE)
        linha = self.rodar_e_conferir("saida/falha.txt", "não há espaço livre", None,
                                      None if com_antiga else "saida/falha.txt")
        self.assertIn("incompleto foi removido", linha)
        # A substituição não aconteceu: a saída antiga, que ficou, é nomeada.
        if com_antiga:
            self.assertIn(pp.aviso_de_saida_antiga("saida/falha.txt"), linha)
            self.assertEqual(self.ler("saida/falha.txt"), b"antiga de falha.txt")
        else:
            self.assertNotIn("saída antiga", linha)
            self.assertFalse(os.path.lexists(self.caminho("saida/falha.txt")))

    def test_pasta_de_saida_enche_no_primeiro_pedaco(self):
        self.pasta_de_saida_enche("64k")

    def test_pasta_de_saida_enche_num_pedaco_adiante(self):
        self.pasta_de_saida_enche("640k")

    def test_pasta_de_saida_enche_com_a_saida_antiga_no_caminho(self):
        self.pasta_de_saida_enche("640k", com_antiga=True)

    def test_pasta_de_saida_num_sistema_somente_leitura(self):
        self.montar(com_saidas_antigas=False)
        self.montar_tmpfs_na_saida("ro")
        self.rodar_e_conferir(f"saida{os.sep}", "sistema de arquivos somente leitura")

    def test_limite_de_tamanho_de_arquivo(self):
        # `ulimit -f`: a escrita que passa do limite é uma falha com
        # diagnóstico, não uma morte calada pelo SIGXFSZ; no primeiro pedaço
        # ou num adiante.
        for limite in (100000, 700000):
            with self.subTest(limite=limite):
                self.montar()
                self.escrever("entrada/falha.txt", self.GRANDE)
                self.escrever("saida/falha.txt", b"antiga")

                def limitar():
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limite, limite))

                linha = self.rodar_e_conferir("saida/falha.txt", "tamanho máximo",
                                              rodar=lambda: self.rodar(preparar=limitar))
                self.assertEqual(self.ler("saida/falha.txt"), b"antiga")
                self.assertEqual(self.sobras(), [], linha)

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
        self.rodar_e_conferir("saida/falha.txt", "o arquivo que já está lá é somente leitura",
                              usuario)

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
        # Toda saída passa por um temporário criado na pasta: nem as antigas
        # dos outros podem ser substituídas, e a primeira da listagem falha.
        self.montar()
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("saida"), 0o555)
        primeira = os.listdir(self.caminho("entrada"))[0]
        self.rodar_e_conferir("saida/" + primeira, "permissão negada", usuario)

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



class saidas_inteiras(garantias.links_em_qualquer_sistema, pp.caso):
    """Cada saída é substituída por inteiro ou não é: nada pela metade, nada
    gravado através de um link, nenhuma entrada alterada.

    Cada cenário confere, depois da execução, as garantias de toda execução
    (garantias.conferencias); os cenários de links que valem também sob o
    Wine vêm de garantias.links_em_qualquer_sistema, com mais casos aqui."""

    def setUp(self):
        super().setUp()
        if pp.no_windows():
            self.skipTest("links, sinais e montagens do Linux")

    # Links no caminho de saída: substituídos, e o que eles alcançavam, intocado.

    def casos_de_link_na_saida(self):
        return super().casos_de_link_na_saida() + [
            ("para_dev_full", lambda c: os.symlink("/dev/full", c)),
            ("fifo", lambda c: os.mkfifo(c)),
            ("ciclo_de_links", lambda c: os.symlink("a.txt", c)),
        ]

    def test_muitos_arquivos_com_dois_nomes_cada(self):
        # Cada conferência é uma consulta: nada cresce com arquivos × entradas.
        quantos = 4000
        for i in range(quantos):
            self.escrever(f"entrada/{i}.txt", b"x\n")
        self.assertEqual(self.rodar()[0], 0)
        shutil.copytree(self.caminho("saida"), self.caminho("copia"), copy_function=os.link)
        inicio = time.monotonic()
        codigo, saida, erro, _ = self.rodar_conferindo()
        duracao = time.monotonic() - inicio
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(len(saida.splitlines()), quantos + 1)
        self.assertLess(duracao, 8, "a conferência cresce com arquivos × entradas")

    # Um arquivo que muda enquanto é lido.

    def test_arquivo_que_cresce_durante_a_leitura(self):
        self.escrever("entrada/cresce.txt", b"linha\n" * (8 << 20))
        self.escrever("saida/cresce.txt", b"antiga")
        parar = []

        def escritor():
            with open(self.caminho("entrada/cresce.txt"), "ab") as f:
                while not parar:
                    f.write(b"mais\n" * 20000)
                    f.flush()

        import threading
        t = threading.Thread(target=escritor)
        t.start()
        try:
            # Antes, o programa seguia o arquivo até a memória acabar; agora
            # para no primeiro byte além do tamanho da abertura.
            codigo, saida, erro = self.rodar()
        finally:
            parar.append(True)
            t.join()
        linha = self.assert_falhou(codigo, saida, erro, "entrada/cresce.txt")
        self.assertIn("mudou de tamanho", linha)
        self.assertEqual(self.ler("saida/cresce.txt"), b"antiga")

    def test_pseudoarquivo_maior_que_o_tamanho_anunciado(self):
        # Um arquivo do /proc diz ter 0 bytes e dá mais. Ninguém escreve
        # nele: o diagnóstico diz o que de fato acontece, não que "mudou".
        os.makedirs(self.caminho("entrada"))
        os.symlink("/proc/version", self.caminho("entrada/proc.txt"))
        codigo, saida, erro, _ = self.rodar_conferindo()
        linha = self.assert_falhou(codigo, saida, erro, "entrada/proc.txt")
        self.assertIn("não tem o tamanho que o sistema informa", linha)
        self.assertNotIn("mudou de tamanho", linha)
        self.assertFalse(os.path.lexists(self.caminho("saida/proc.txt")))

    def test_execucoes_simultaneas_na_mesma_pasta(self):
        # Três execuções ao mesmo tempo substituem as mesmas saídas: o sistema
        # reaproveita os números dos arquivos que uma substitui, e um número
        # já visto não pode passar por "duas entradas na mesma saída" nem por
        # "a saída é uma entrada".
        for i in range(300):
            self.escrever(f"entrada/f{i}.txt", "linha ção\n".encode() * (200 + i))
            self.escrever(f"saida/f{i}.txt", b"antiga")
        entradas = self.entradas()
        processos = [subprocess.Popen([pp.config.programa], cwd=self.pasta,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE) for _ in range(3)]
        erros = [p.communicate(timeout=120)[1].decode() for p in processos]
        self.assertEqual([p.returncode for p in processos], [0, 0, 0], erros)
        self.assertEqual(self.entradas(), entradas)
        for nome, dados in entradas.items():
            esperado = dados.decode().replace("\n", "\r\n").encode("cp1252")
            self.assertEqual(self.ler("saida/" + nome), esperado, nome)
        self.assertEqual(self.sobras(), [])

    # Interrupções no meio de uma gravação grande.

    TEXTO_GRANDE = b"linha de texto comprida o bastante\n" * (1 << 20)

    def gravacao_em_curso(self, pid):
        """O tamanho do arquivo que o processo grava em `saida` (sem nome
        ainda, ou com o nome de temporário); None se ainda não há."""
        pasta = f"/proc/{pid}/fd"
        saida = os.path.realpath(self.caminho("saida"))
        try:
            for fd in os.listdir(pasta):
                alvo = os.readlink(os.path.join(pasta, fd))
                if alvo.startswith(saida + "/") and os.path.basename(alvo) not in ("a.txt",):
                    return os.stat(os.path.join(pasta, fd)).st_size
        except OSError:
            pass
        return None

    def interromper_no_meio(self, sinal, ignorado=False):
        """Roda o programa sobre uma saída antiga, espera a gravação estar pela
        metade, congela o processo, confere o instante e manda `sinal`.
        Devolve o estado de saída, a saída padrão e a de erro. Se a máquina
        carregada deixou o programa terminar antes de ser visto no meio da
        gravação, tenta de novo."""

        def preparar():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if ignorado:
                signal.signal(sinal, signal.SIG_IGN)

        def rodar():
            p = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=preparar)
            try:
                limite = time.monotonic() + 60
                while time.monotonic() < limite and p.poll() is None:
                    if (self.gravacao_em_curso(p.pid) or 0) > 0:
                        break
                try:
                    os.kill(p.pid, signal.SIGSTOP)
                except ProcessLookupError:
                    p.wait()
                tamanho = self.gravacao_em_curso(p.pid)
                if p.poll() is not None or tamanho is None:
                    p.kill()
                    p.communicate()
                    raise TimeoutError("o programa não foi visto no meio da gravação")
                self.assertLess(tamanho, len(convertido(self.TEXTO_GRANDE)), "já estava completa")
                # Congelado no meio: a saída ainda é a antiga, inteira.
                self.assertEqual(self.ler("saida/a.txt"), b"antiga completa\r\n")
                os.kill(p.pid, sinal)
                os.kill(p.pid, signal.SIGCONT)
                saida, erro = p.communicate(timeout=60)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            return p.returncode, saida.decode(), erro.decode()

        for tentativa in range(5):
            self.escrever("entrada/a.txt", self.TEXTO_GRANDE)
            self.escrever("saida/a.txt", b"antiga completa\r\n")
            try:
                return self.rodar_conferindo(rodar)[:3]
            except TimeoutError:
                if tentativa == 4:
                    raise

    SINAIS = ["SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGALRM", "SIGUSR1", "SIGUSR2",
              "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL",
              "SIGABRT", "SIGTRAP", "SIGSYS", "SIGKILL"]

    def test_sinal_no_meio_da_gravacao_nao_deixa_nada(self):
        for nome in self.SINAIS:
            with self.subTest(nome):
                self.setUp()
                sinal = getattr(signal, nome)
                codigo, saida, _ = self.interromper_no_meio(sinal)
                self.assertEqual(codigo, -sinal)
                self.assertEqual(saida, "")
                self.assertEqual(os.listdir(self.caminho("saida")), ["a.txt"])
                self.assertEqual(self.ler("saida/a.txt"), b"antiga completa\r\n")

    def test_linhas_dos_ja_convertidos_saem_na_interrupcao(self):
        # Com a saída padrão num pipe, as linhas esperam num lote; um sinal
        # no meio da gravação de um arquivo grande as escreve antes de
        # encerrar: cada arquivo já convertido tem a sua linha, e nenhuma
        # linha fica sem a sua saída.
        pequenos = self.escrever_pequenos()
        # Um nome que a listagem dá depois de vários dos pequenos.
        for n in range(1000):
            grande = f"grande{n}.txt"
            self.escrever("entrada/" + grande, b"")
            if os.listdir(self.caminho("entrada")).index(grande) >= 10:
                break
            os.remove(self.caminho("entrada", grande))
        self.escrever("entrada/" + grande, self.TEXTO_GRANDE)
        os.makedirs(self.caminho("saida"))

        p = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            limite = time.monotonic() + 60
            # Mais de 1 MiB: o grande, não um pequeno no meio da gravação.
            while time.monotonic() < limite and (self.gravacao_em_curso(p.pid) or 0) < (1 << 20):
                time.sleep(0.001)
            os.kill(p.pid, signal.SIGSTOP)
            self.assertIsNotNone(self.gravacao_em_curso(p.pid), "não visto no meio da gravação")
            convertidos = sorted(os.listdir(self.caminho("saida")))
            os.kill(p.pid, signal.SIGTERM)
            os.kill(p.pid, signal.SIGCONT)
            saida, _ = p.communicate(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual(p.returncode, -signal.SIGTERM)
        self.assertGreaterEqual(len(convertidos), 10)
        self.assertNotIn(grande, convertidos)
        esperado = "".join(pp.linha_progresso(n) for n in convertidos)
        self.assertEqual("".join(sorted(saida.decode().splitlines(keepends=True))), esperado)
        for nome in convertidos:
            self.assertEqual(self.ler("saida/" + nome), convertido(pequenos[nome]))

    def test_interrupcao_encerra_com_a_saida_num_pipe_que_ninguem_le(self):
        # As linhas no lote não prendem o tratador: com o pipe da saída
        # padrão cheio e o leitor parado, o sinal ainda encerra o programa,
        # esteja ele no meio de uma gravação ou parado na escrita do lote.
        self.escrever_pequenos()
        self.escrever("entrada/grande.txt", self.TEXTO_GRANDE)
        os.makedirs(self.caminho("saida"))
        leitura, escrita = os.pipe()
        os.set_blocking(escrita, False)
        try:
            while True:
                os.write(escrita, b"#" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(escrita, True)
        p = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                             stdout=escrita, stderr=subprocess.DEVNULL)
        os.close(escrita)
        try:
            limite = time.monotonic() + 60
            while time.monotonic() < limite and (self.gravacao_em_curso(p.pid) or 0) < (1 << 20):
                if time.monotonic() > limite - 55 and parado_na_escrita(p.pid):
                    break
                time.sleep(0.01)
            os.kill(p.pid, signal.SIGTERM)
            codigo = p.wait(timeout=10)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(leitura)
        self.assertEqual(codigo, -signal.SIGTERM)
        self.assertEqual(self.sobras(), [])

    def test_sinal_ignorado_por_quem_iniciou_continua_ignorado(self):
        codigo, saida, erro = self.interromper_no_meio(signal.SIGHUP, ignorado=True)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, pp.linha_progresso("a.txt") + pp.fecho())

    def test_sobras_de_execucoes_mortas_removidas_e_nada_mais(self):
        # Um temporário nomeado só existe entre o fim da escrita e o rename;
        # um SIGKILL ali o deixa para trás. O número de processo no nome
        # diz de quem ele é.
        morto = subprocess.Popen(["true"])
        morto.wait()
        self.escrever("entrada/a.txt", b"texto\n")
        sobra = f"saida/.utf8_para_ansi-{morto.pid}-0123456789abcdef.tmp"
        self.escrever(sobra, b"pela metade")
        # O de uma execução viva (este processo, que segura a trava), e um
        # arquivo do usuário de nome parecido: nunca apagados.
        viva = self.escrever(f"saida/.utf8_para_ansi-{os.getpid()}-fedcba9876543210.tmp", b"v")
        usuario = self.escrever("saida/.utf8_para_ansi-meu.tmp", b"do usuario")
        with open(viva, "rb") as f:
            import fcntl
            fcntl.flock(f, fcntl.LOCK_EX)
            codigo, _, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertFalse(os.path.lexists(self.caminho(sobra)))
        self.assertEqual(self.sobras(), sorted(os.path.basename(c) for c in (viva, usuario)))
        self.assertEqual(self.ler("saida/a.txt"), b"texto\r\n")

    # Uma pasta de saída que não distingue maiúsculas de minúsculas.

    def test_pasta_de_saida_que_nao_distingue_maiusculas(self):
        self.montar_exfat_na_saida()
        self.escrever("entrada/a.txt", b"minusculas\n")
        self.escrever("entrada/A.TXT", b"MAIUSCULAS\n")
        self.escrever("entrada/nota.txt", b"nota nova\n")
        self.escrever("saida/NOTA.TXT", b"antiga\r\n")
        codigo, saida, erro, _ = self.rodar_conferindo()
        linha = self.assert_falhou(codigo, saida, erro, "saida/")
        self.assertIn("maiúsculas", linha)
        # A linha da primeira das duas foi escrita, e a sua saída ficou.
        primeira = "a.txt" if pp.linha_progresso("a.txt") in saida else "A.TXT"
        self.assertIn("entrada/" + primeira, linha)
        # A saída antiga de outra caixa, se já alcançada, tem agora o nome da entrada.
        nomes = os.listdir(self.caminho("saida"))
        if pp.linha_progresso("nota.txt") in saida:
            self.assertIn("nota.txt", nomes)
            self.assertNotIn("NOTA.TXT", nomes)
        self.assertEqual(self.sobras(), [])

@pp.so_1252
class arquivos_extremos(pp.caso):
    def test_convertidos_inteiros(self):
        casos = [
            # Uma linha de 100 MiB sem fim de linha, com um caractere de dois
            # bytes no meio de cada trecho de 1 KiB.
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

    Sem janela de tempo: a saída padrão do programa é um terminal (cada linha
    sai na hora) cujo buffer já está cheio. O programa lista a pasta,
    converte o primeiro dos dois arquivos e fica parado na linha de progresso
    até o terminal ser lido; só então chega ao segundo. O teste espera a
    saída do primeiro aparecer (prova de que a listagem já foi feita), muda o
    segundo e só depois lê o terminal.
    """

    MUDANCAS = [
        ("apagada", lambda c: os.remove(c)),
        ("trocada_por_pasta", lambda c: (os.remove(c), os.mkdir(c))),
        ("trocada_por_link_sem_destino", lambda c: (os.remove(c), os.symlink("sumiu", c))),
    ]

    def setUp(self):
        super().setUp()
        if pp.no_windows() or pp.config.executor:
            self.skipTest("terminal cheio como saída padrão do Linux")

    def rodar_mudando_o_segundo(self, mudar):
        import tty
        nomes = ["um.txt", "dois.txt"]
        for nome in nomes:
            self.escrever("entrada/" + nome, nome.encode())
        os.makedirs(self.caminho("saida"))

        mestre, terminal = os.openpty()
        tty.setraw(terminal)  # sem troca de LF por CR LF na leitura
        os.set_blocking(terminal, False)
        enchimento = 0
        # O núcleo passa o que foi escrito adiante aos poucos: enche de novo
        # até que nem um byte caiba, mesmo depois de uma pausa.
        while True:
            antes = enchimento
            for tamanho in (4096, 1):
                try:
                    while True:
                        enchimento += os.write(terminal, b"#" * tamanho)
                except BlockingIOError:
                    pass
            if enchimento == antes:
                break
            time.sleep(0.05)
        # O programa herda a mesma descrição de arquivo: de volta ao modo
        # bloqueante, ou ele receberia EAGAIN em vez de esperar.
        os.set_blocking(terminal, True)
        processo = subprocess.Popen([pp.config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                                    stdout=terminal, stderr=subprocess.PIPE)
        os.close(terminal)
        lido = b""
        try:
            limite = time.monotonic() + 60
            primeiro = []
            while not primeiro and time.monotonic() < limite:
                # Só as saídas: antes da primeira, a pasta tem por um instante
                # a sonda que confere que ela não é a de entrada.
                primeiro = [n for n in os.listdir(self.caminho("saida"))
                            if not n.startswith(".utf8_para_ansi-")]
                time.sleep(0.01)
            self.assertEqual(len(primeiro), 1, "o programa não chegou ao primeiro arquivo")
            # Onde o núcleo o mostra, confirma que o programa está parado na
            # escrita da linha de progresso.
            while time.monotonic() < limite and not parado_na_escrita(processo.pid):
                time.sleep(0.01)
            segundo = next(n for n in nomes if n != primeiro[0])
            mudar(self.caminho("entrada", segundo))
        finally:
            # Lido até o fim: com o programa encerrado, o terminal responde EIO.
            while True:
                try:
                    parte = os.read(mestre, 65536)
                except OSError:
                    break
                if not parte:
                    break
                lido += parte
            os.close(mestre)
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
