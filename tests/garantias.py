"""O que as suítes de ponta a ponta do Linux (ponta_a_ponta.py, falhas.py,
falhas_saidas.py) e a do Wine (windows/teste_windows.py) fazem do mesmo
modo, escrito uma vez: a pasta de trabalho de cada teste, o programa rodado
nela e, depois de uma execução, uma conferência para cada garantia.

As garantias de toda execução, terminada, interrompida ou com falha: toda
entrada com os mesmos bytes; nada fora de `saida` mudado; cada linha de
progresso inteira, uma só vez, e a sua saída com exatamente a conversão da
sua entrada; e toda saída com a conversão da entrada de mesmo nome ou com o
que tinha antes.
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

FECHO = "Conversão concluída. Certifique-se de colocar os arquivos UTF-8 na pasta 'entrada'."
PREFIXO_TEMPORARIO = ".utf8_para_ansi-"
# O usuário sem privilégios que roda o programa nos cenários de permissão.
USUARIO_COMUM = 65534


def candidata(nome):
    return nome.lower().endswith(".txt")


def convertido(dados):
    """A saída esperada de um texto ASCII: cada LF como CR LF."""
    return dados.replace(b"\n", b"\r\n")


def linha_progresso(nome, separador="/", fim="\n"):
    return f"Convertido: {nome} → saida{separador}{nome}{fim}"


def aviso_de_saida_antiga(caminho):
    """O que o diagnóstico de uma entrada que falhou diz da saída antiga que
    ficou no caminho da saída dela."""
    return (f"; atenção: {caminho} ainda é uma saída antiga, de uma conversão anterior, e não a "
            "desta execução")


def com_aviso_de_saida_antiga(mensagem, caminho):
    """A mensagem com o aviso da saída antiga no fim da sua primeira linha,
    antes das linhas recuadas que a sigam."""
    fim = re.search(r"\r?\n", mensagem)
    i = fim.start() if fim else len(mensagem)
    return mensagem[:i] + aviso_de_saida_antiga(caminho) + mensagem[i:]


def parado_na_escrita(pid):
    """Se o processo dorme numa escrita em pipe ou terminal; verdadeiro também
    quando o núcleo não mostra onde um processo dorme."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            onde = f.read()
    except OSError:
        return True
    return onde in ("", "0") or any(p in onde for p in ("pipe_write", "tty_write", "wait_woken"))


# Raramente, o carregador do Wine falha depois que o .exe já terminou (uma
# asserção do ld.so ao fechar o processo, dl-fini.c), e o estado do programa
# se perde: o processo sai com 127 e esta linha na saída de erro.
FALHA_AO_FECHAR_O_WINE = b"Inconsistency detected by ld.so: dl-fini.c"

# Raramente também (uma vez em umas duas mil execuções sob o Wine que terminam
# com 1), o .exe sai com o estado certo e sem nada na saída de erro, nem o
# diagnóstico que toda falha escreve. O que se perde é a escrita feita logo
# antes do fim do processo: o mesmo .exe com uma pausa de 20 ms entre ela e a
# saída, ou com outro trabalho ali, não perdeu nenhuma em mais de quinze mil.
# A execução é refeita uma vez, e isso é avisado na saída de erro dos testes;
# uma segunda execução muda ainda é uma falha do teste.
SILENCIO_SOB_O_WINE = ("AVISO: sob o Wine, uma execução saiu com 1 sem escrever nada, nem o "
                       "diagnóstico; refeita uma vez: {}")


def rodar(comando, pasta, ambiente=None, timeout=60, juntar_saidas=False, estrito=False,
          preparar=None):
    """Roda o comando na pasta, sem entrada, com a saída padrão e a de erro em
    pipes (ou juntas, numa só); devolve o estado, a saída e o erro em texto.
    `estrito`: um byte que não forma UTF-8 na saída é uma falha do teste.
    `preparar` roda no processo filho antes do programa (limites, máscara).
    Sob o Wine, uma execução cujo estado o carregador perdeu ao fechar é
    refeita uma vez: o programa já tinha feito tudo, e refazê-lo na mesma
    pasta dá o mesmo resultado (as saídas iguais, ou nada gravado)."""
    def uma_vez():
        return subprocess.run(comando, cwd=pasta, env=ambiente, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if juntar_saidas else subprocess.PIPE,
                              timeout=timeout, preexec_fn=preparar)

    r = uma_vez()
    sob_o_wine = os.path.basename(comando[0]) == "wine"
    if (sob_o_wine and r.returncode == 127
            and FALHA_AO_FECHAR_O_WINE in (r.stderr if r.stderr is not None else r.stdout)):
        r = uma_vez()
    elif sob_o_wine and r.returncode == 1 and not r.stdout and not r.stderr:
        print(SILENCIO_SOB_O_WINE.format(pasta), file=sys.stderr, flush=True)
        r = uma_vez()
    erros = "strict" if estrito else "surrogateescape"
    saida = r.stdout.decode("utf-8", erros)
    erro = r.stderr.decode("utf-8", erros) if r.stderr is not None else ""
    return r.returncode, saida, erro


def limpar(pasta):
    """Apaga a pasta de trabalho, também as subpastas que um teste fechou."""
    for raiz, pastas, _ in os.walk(pasta):
        for p in pastas:
            c = os.path.join(raiz, p)
            if not os.path.islink(c):
                os.chmod(c, 0o755)
    shutil.rmtree(pasta, ignore_errors=True)


def instantaneo(pasta, pular=None):
    """Tudo o que está em `pasta`: os bytes de cada arquivo, o destino de cada
    link e cada subpasta, para provar o que uma execução não mudou. `pular`
    é uma subpasta (relativa) deixada de fora com o que tem dentro."""
    r = {}
    for raiz, pastas, arquivos in os.walk(pasta):
        for nome in pastas + arquivos:
            c = os.path.join(raiz, nome)
            rel = os.path.relpath(c, pasta)
            if pular is not None and (rel == pular or rel.startswith(pular + os.sep)):
                continue
            if os.path.islink(c):
                r[rel] = ("link", os.readlink(c))
            elif os.path.isfile(c):
                with open(c, "rb") as f:
                    r[rel] = f.read()
            elif os.path.isdir(c):
                r[rel] = "pasta"
    return r


class pasta_de_trabalho:
    """Para um unittest.TestCase: uma pasta de trabalho nova por teste
    (self.pasta) e os meios de montá-la e lê-la."""

    prefixo_da_pasta = "utf8_para_ansi_"

    def criar_pasta_de_trabalho(self):
        self.pasta = tempfile.mkdtemp(prefix=self.prefixo_da_pasta)
        os.chmod(self.pasta, 0o755)
        self.addCleanup(limpar, self.pasta)

    def caminho(self, *partes):
        return os.path.join(self.pasta, *partes)

    def escrever(self, relativo, dados):
        caminho = self.caminho(relativo)
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        with open(caminho, "wb") as f:
            f.write(dados)
        return caminho

    def ler(self, relativo):
        with open(self.caminho(relativo), "rb") as f:
            return f.read()

    def instantaneo(self):
        return instantaneo(self.pasta)

    def escrever_pequenos(self):
        """60 entradas pequenas, cuja linha de progresso cabe no lote das
        linhas redirecionadas; os bytes de cada uma."""
        pequenos = {f"p{i:02}.txt": f"pequeno {i}\n".encode() for i in range(60)}
        for nome, dados in pequenos.items():
            self.escrever("entrada/" + nome, dados)
        return pequenos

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

    def montar_exfat_na_saida(self):
        """Um exFAT pelo FUSE em `saida`, uma pasta que não distingue
        maiúsculas, com a imagem fora da pasta de trabalho (ela muda com o
        que se grava ali)."""
        if os.geteuid() != 0:
            self.skipTest("montar um exFAT pede root")
        for programa in ("mkfs.exfat", "mount.exfat-fuse", "losetup"):
            if shutil.which(programa) is None:
                self.skipTest(f"{programa} ausente (pacotes exfatprogs e exfat-fuse)")
        pasta_imagem = tempfile.mkdtemp(prefix="exfat_")
        self.addCleanup(shutil.rmtree, pasta_imagem)
        imagem = os.path.join(pasta_imagem, "imagem")
        with open(imagem, "wb") as f:
            f.truncate(16 << 20)
        subprocess.run(["mkfs.exfat", imagem], capture_output=True, check=True)
        r = subprocess.run(["losetup", "-f", "--show", imagem], capture_output=True)
        if r.returncode != 0:
            self.skipTest("sem dispositivo de loop: " + r.stderr.decode().strip())
        dispositivo = r.stdout.decode().strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", dispositivo])
        os.makedirs(self.caminho("saida"), exist_ok=True)
        r = subprocess.run(["mount.exfat-fuse", dispositivo, self.caminho("saida")],
                           capture_output=True)
        if r.returncode != 0:
            self.skipTest("não foi possível montar o exFAT: " + r.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", self.caminho("saida")])


class conferencias(pasta_de_trabalho):
    """As garantias de toda execução, conferidas depois dela. Quem herda dá
    rodar(), que roda o programa na pasta de trabalho e devolve o estado, a
    saída padrão e a de erro; `separador` e `fim_de_linha` são os das linhas
    de progresso do programa."""

    separador = "/"
    fim_de_linha = "\n"

    # Instantâneos.

    def entradas(self, pasta="entrada"):
        """Os bytes de cada candidata de `pasta`, seguindo links. (Um nome
        que não é candidato pode levar a uma saída, que muda.)"""
        r = {}
        for nome in os.listdir(self.caminho(pasta)):
            c = self.caminho(pasta, nome)
            if candidata(nome) and os.path.isfile(c):
                with open(c, "rb") as f:
                    r[nome] = f.read()
        return r

    def fora_da_saida(self):
        return instantaneo(self.pasta, pular="saida")

    def saidas(self):
        """O que está em `saida`: os bytes de cada arquivo regular, ou o tipo
        do que não é."""
        r = {}
        if not os.path.isdir(self.caminho("saida")):
            return r
        for nome in os.listdir(self.caminho("saida")):
            c = self.caminho("saida", nome)
            modo = os.lstat(c).st_mode
            if stat.S_ISREG(modo):
                with open(c, "rb") as f:
                    r[nome] = f.read()
            else:
                r[nome] = ("não é um arquivo regular", stat.S_IFMT(modo))
        return r

    def sobras(self, pasta="saida"):
        """Os nomes dos temporários que ficaram em `pasta`."""
        return sorted(n for n in os.listdir(self.caminho(pasta))
                      if n.startswith(PREFIXO_TEMPORARIO))

    # Como o programa mostra as coisas neste sistema.

    def mostrado(self, *partes):
        """Um caminho relativo como as mensagens o escrevem."""
        return self.separador.join(partes)

    def progresso(self, nome):
        return linha_progresso(nome, self.separador, self.fim_de_linha)

    def fecho(self):
        return FECHO + self.fim_de_linha

    # As conferências, uma por garantia.

    def assert_falhou(self, codigo, saida, erro, caminho):
        """Falha no formato da casa: estado 1, uma linha em stderr que começa
        pelo nome do programa e nomeia o caminho (seguida só, num caractere
        sem equivalente, das linhas recuadas de cada caractere), e sem
        mensagem de fecho. A primeira linha."""
        self.assertEqual(codigo, 1, erro)
        self.assertNotIn("Conversão concluída", saida)
        linhas = erro.splitlines()
        self.assertTrue(linhas, erro)
        for recuada in linhas[1:]:
            self.assertTrue(recuada.startswith("  U+") or recuada.startswith("  e mais "), erro)
        self.assertTrue(linhas[0].startswith("utf8_para_ansi: "), erro)
        self.assertIn(caminho, linhas[0])
        return linhas[0]

    def rodar_conferindo(self, rodar=None, entrada_vizinha=None):
        """Roda o programa (ou `rodar`, que devolve estado, saída padrão e
        saída de erro) e confere as garantias; devolve o que `rodar` devolveu
        e os nomes das linhas de progresso, na ordem. `entrada_vizinha`: a
        pasta de entrada (relativa) de outra execução que `rodar` faz gravar
        na mesma `saida`."""
        vizinhas = self.entradas(entrada_vizinha) if entrada_vizinha else {}
        antes = (self.entradas(), self.fora_da_saida(), self.saidas())
        codigo, saida, erro = rodar() if rodar else self.rodar()
        return codigo, saida, erro, self.conferir(antes, saida, vizinhas)

    def conferir(self, antes, saida, vizinhas=None):
        entradas, fora, saidas_antigas = antes
        self.nenhuma_entrada_mudou(entradas)
        self.nada_fora_da_saida_mudou(fora)
        nomes = self.linhas_inteiras_uma_vez(saida)
        agora = self.saidas()
        self.cada_linha_com_a_sua_saida_inteira(nomes, entradas, agora)
        self.cada_saida_convertida_ou_antiga(entradas, saidas_antigas, agora, vizinhas or {})
        return nomes

    def nenhuma_entrada_mudou(self, entradas):
        self.assertEqual(self.entradas(), entradas, "uma entrada mudou")

    def nada_fora_da_saida_mudou(self, fora):
        self.assertEqual(self.fora_da_saida(), fora, "algo fora de saida mudou")

    def linhas_inteiras_uma_vez(self, saida):
        """Cada linha inteira, e só a de um arquivo ou a de fecho, e nenhuma
        duas vezes; os nomes das linhas de progresso, na ordem."""
        progresso = re.compile("Convertido: (.*) → saida" + re.escape(self.separador) + "(.*)"
                               + re.escape(self.fim_de_linha), re.S)
        nomes = []
        for linha in saida.splitlines(keepends=True):
            if linha == FECHO + self.fim_de_linha:
                continue
            m = progresso.fullmatch(linha)
            self.assertTrue(m and m[1] == m[2], f"linha cortada ou estranha: {linha!r}")
            nomes.append(m[1])
        self.assertEqual(len(nomes), len(set(nomes)), "uma linha saiu duas vezes")
        return nomes

    def cada_linha_com_a_sua_saida_inteira(self, nomes, entradas, agora):
        """A saída de cada linha de progresso existe, é um arquivo regular e
        tem exatamente a conversão da sua entrada."""
        for nome in nomes:
            with self.subTest(linha=nome):
                self.assertIn(nome, entradas)
                self.assertEqual(agora.get(nome), convertido(entradas[nome]))

    def cada_saida_convertida_ou_antiga(self, entradas, saidas_antigas, agora, vizinhas):
        """Toda saída é a conversão da sua entrada (ou da de mesmo nome da
        execução vizinha) ou a antiga, inteira."""
        for nome, dados in agora.items():
            if nome.startswith(PREFIXO_TEMPORARIO):
                continue
            with self.subTest(saida=nome):
                possiveis = [saidas_antigas.get(nome)]
                for de in (entradas, vizinhas):
                    if nome in de:
                        possiveis.append(convertido(de[nome]))
                self.assertIn(dados, possiveis)


class links_em_qualquer_sistema(conferencias):
    """Os cenários de links que as duas suítes rodam: um link no caminho de
    saída é substituído, e o que ele alcançava fica intocado; uma cópia de
    segurança feita por links físicos sobrevive; uma entrada que é link para
    uma saída não deixa a saída mudá-la."""

    def casos_de_link_na_saida(self):
        """(nome, montar): `montar` põe no caminho da saída algo que leva a
        outro lugar."""
        return [
            ("simbolico_para_fora", lambda c: os.symlink("../fora/alvo.txt", c)),
            ("fisico_para_fora", lambda c: os.link(self.caminho("fora/alvo.txt"), c)),
            ("sem_destino_para_dentro_da_entrada",
             lambda c: os.symlink("../entrada/novo.txt", c)),
        ]

    def test_link_no_caminho_de_saida_e_substituido(self):
        for nome, montar in self.casos_de_link_na_saida():
            with self.subTest(nome):
                self.setUp()
                self.escrever("entrada/a.txt", b"novo texto\n")
                self.escrever("fora/alvo.txt", b"de fora\n")
                os.makedirs(self.caminho("saida"))
                montar(self.caminho("saida/a.txt"))
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual((codigo, erro, saida),
                                 (0, "", self.progresso("a.txt") + self.fecho()))
                self.assertFalse(os.path.lexists(self.caminho("entrada/novo.txt")))
                self.assertEqual(self.sobras(), [])

    def test_copia_de_seguranca_por_links_fisicos_sobrevive(self):
        # `cp -al saida copia`, como fazem as ferramentas de instantâneos.
        self.escrever("entrada/a.txt", b"primeira\n")
        self.assertEqual(self.rodar()[0], 0)
        shutil.copytree(self.caminho("saida"), self.caminho("copia"), copy_function=os.link)
        for texto in (b"segunda\n", b"terceira\n"):
            self.escrever("entrada/a.txt", texto)
            codigo, _, erro, _ = self.rodar_conferindo()
            self.assertEqual((codigo, erro), (0, ""))
            self.assertEqual(self.ler("copia/a.txt"), b"primeira\r\n")

    def test_entrada_que_e_link_para_a_saida(self):
        # Converter a.txt substituiria o que b.txt lê.
        self.escrever("entrada/a.txt", b"de a\n")
        self.escrever("saida/a.txt", b"antiga de a\n")
        os.symlink("../saida/a.txt", self.caminho("entrada/b.txt"))
        codigo, saida, erro, _ = self.rodar_conferindo()
        linha = self.assert_falhou(codigo, saida, erro, self.mostrado("saida", "a.txt"))
        self.assertIn(self.mostrado("entrada", "b.txt"), linha)
        self.assertEqual(self.ler("saida/a.txt"), b"antiga de a\n")
        self.assertEqual(self.sobras(), [])


class pastas_que_se_alcancam(conferencias):
    """As formas de a pasta `saida` levar à pasta `entrada`, que as duas
    suítes montam: cada uma deixa `entrada/a.txt` com `texto_da_entrada`."""

    texto_da_entrada = b""

    def montar(self, *comando):
        """Uma montagem que sai no fim do caso; o caso é pulado onde ela não
        se faz."""
        if os.geteuid() != 0:
            self.skipTest("montar pastas pede root")
        if shutil.which(comando[0]) is None:
            self.skipTest(f"{comando[0]} ausente")
        r = subprocess.run(comando, capture_output=True)
        if r.returncode != 0:
            self.skipTest(f"{comando[0]} não monta aqui: " + r.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", comando[-1]], capture_output=True)

    def pastas_diferentes(self):
        self.escrever("entrada/a.txt", self.texto_da_entrada)
        os.makedirs(self.caminho("saida"))

    def link_simbolico(self):
        self.escrever("entrada/a.txt", self.texto_da_entrada)
        os.symlink("entrada", self.caminho("saida"))

    def montagem_bind(self):
        self.escrever("entrada/a.txt", self.texto_da_entrada)
        os.makedirs(self.caminho("saida"))
        self.montar("mount", "--bind", self.caminho("entrada"), self.caminho("saida"))

    def duas_montagens_do_mesmo_lugar(self):
        self.escrever("compartilhado/a.txt", self.texto_da_entrada)
        for pasta in ("entrada", "saida"):
            os.makedirs(self.caminho(pasta))
            self.montar("bindfs", self.caminho("compartilhado"), self.caminho(pasta))
        # Como num compartilhamento montado duas vezes: o dispositivo difere,
        # o número do arquivo não.
        e = os.stat(self.caminho("entrada/a.txt"))
        s = os.stat(self.caminho("saida/a.txt"))
        self.assertNotEqual(e.st_dev, s.st_dev)
        self.assertEqual(e.st_ino, s.st_ino)

    def em_cada_montagem(self, casos, conferir):
        """Para cada (caso, montagem, esperado): uma pasta de trabalho nova
        com a montagem feita, e conferir(esperado). Só o caso que não se monta
        aqui fica de fora; os outros rodam."""
        for caso, montagem, esperado in casos:
            with self.subTest(caso=caso):
                self.setUp()
                try:
                    montagem(self)
                except unittest.SkipTest as motivo:
                    print(f"{caso}: {motivo}", file=sys.stderr)
                    self.doCleanups()
                    continue
                conferir(esperado)
                self.doCleanups()
