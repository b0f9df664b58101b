#!/usr/bin/env python3
"""O programa do Windows (utf8_para_ansi.exe) rodado sob o Wine.

A página de código ANSI é a do sistema, e o Wine a escolhe pelo idioma em que
inicia: pt_BR.UTF-8 dá 1252, ru_RU.UTF-8 dá 1251 e ja_JP.UTF-8 dá 932 (de dois
bytes), e, se o sistema tem esses idiomas, zh_CN.UTF-8 dá 936, ko_KR.UTF-8 dá
949 e zh_TW.UTF-8 dá 950, as outras de dois bytes. Para cada uma, textos que se convertem byte a byte e caracteres que não
têm equivalente exato e devem parar a execução. O hindi, idioma sem página
ANSI, dá 65001 (UTF-8), onde todo caractere tem equivalente. Depois, o programa num console
de verdade: um pseudoterminal do tmux, cuja tela o teste lê.

O prefixo do Wine é criado uma vez por execução da suíte, numa pasta
temporária própria, e apagado no fim.

Uso: teste_windows.py (--programa utf8_para_ansi.exe | --pacote ZIP)
                      [--comum tests/ponta_a_ponta.py] [--sonda sonda_motivos.exe]
                      [--lancador lancador_teste.exe]
--pacote testa o .exe de dentro do zip que vai para quem usa Windows, aberto
numa pasta sem nenhuma outra DLL; --comum roda também os testes de ponta a
ponta comuns sob o Wine, nas três páginas de código.
O lançador de teste (sem ele, o de tests/windows ao lado do zip ou do .exe)
diz como o sistema vê um arquivo: o nome 8.3, os atributos, a lista de
acesso; os casos que precisam dele são pulados sem ele.
"""
import argparse
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import garantias  # noqa: E402
from garantias import FECHO  # noqa: E402

IDIOMAS = {1252: "pt_BR.UTF-8", 1251: "ru_RU.UTF-8", 932: "ja_JP.UTF-8", 65001: "hi_IN.UTF-8",
           936: "zh_CN.UTF-8", 949: "ko_KR.UTF-8", 950: "zh_TW.UTF-8"}

# Os idiomas das outras páginas de dois bytes são opcionais: sem eles no
# sistema, o Wine cairia em outra página, e os casos delas são pulados.
OPCIONAIS = (936, 949, 950)


def pular_sem_idioma(teste, pagina):
    if pagina not in OPCIONAIS:
        return
    instalados = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout
    normal = {l.lower().replace("-", "") for l in instalados.split()}
    if IDIOMAS[pagina].lower().replace("-", "") not in normal:
        teste.skipTest(f"sem o idioma {IDIOMAS[pagina]} (página {pagina})")

config = argparse.Namespace(programa=None, comum=None, sonda=None, lancador=None)


class wine:
    """O prefixo do Wine desta execução da suíte e o servidor que o atende."""

    pasta = None
    ambiente = None

    @classmethod
    def preparar(cls):
        cls.pasta = tempfile.mkdtemp(prefix="wine_utf8_para_ansi_")
        ambiente = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "WINE"))}
        ambiente.update({
            "WINEPREFIX": os.path.join(cls.pasta, "prefixo"),
            "WINEDEBUG": "-all",
            # Sem os instaladores do Mono e do Gecko, que abririam janelas, e
            # sem atalhos de menu na pasta pessoal de quem roda os testes.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "LANG": IDIOMAS[1252],
        })
        ambiente.pop("DISPLAY", None)
        cls.ambiente = ambiente
        inicio = time.monotonic()
        # Um servidor que fica de pé até o fim da suíte: sem ele cada execução
        # pagaria de novo a partida do Wine.
        os.mkdir(ambiente["WINEPREFIX"])
        subprocess.run(["wineserver", "-p"], env=ambiente, check=True, timeout=60)
        subprocess.run(["wine", "wineboot", "-i"], env=ambiente, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=300)
        print(f"prefixo do Wine pronto em {time.monotonic() - inicio:.1f} s", file=sys.stderr)

    @classmethod
    def encerrar(cls):
        if cls.ambiente is not None:
            # O servidor sai só depois do -k: apagado o prefixo com ele ainda de
            # pé, outra suíte que rode ao mesmo tempo pode criar o seu numa
            # pasta com o mesmo número de inode, e o Wine, que acha o servidor
            # de um prefixo por esse número, a ligaria a este, que está saindo.
            subprocess.run(["wineserver", "-k"], env=cls.ambiente, timeout=60)
            subprocess.run(["wineserver", "-w"], env=cls.ambiente, timeout=60)
        if cls.pasta is not None:
            shutil.rmtree(cls.pasta, ignore_errors=True)

    @classmethod
    def ambiente_em(cls, pagina):
        return {**cls.ambiente, "LANG": IDIOMAS[pagina]}


class caso(garantias.conferencias, unittest.TestCase):
    """Uma pasta de trabalho nova por teste, vista pelo programa com os
    separadores e os fins de linha do Windows."""

    prefixo_da_pasta = "utf8_para_ansi_win_"
    separador = "\\"
    fim_de_linha = "\r\n"

    def setUp(self):
        self.criar_pasta_de_trabalho()

    def como_o_windows_ve(self, caminho):
        """O que o sistema diz do arquivo no caminho do Windows (relativo à
        pasta do teste), pelo lançador: o nome guardado ("longo"), o nome 8.3
        ("curto"), os atributos e a lista de acesso; None se nada tem esse
        caminho."""
        if not config.lancador or not os.path.exists(config.lancador):
            self.skipTest("sem o lançador de teste (lancador_teste.exe)")
        r = subprocess.run(["wine", config.lancador, "arquivo", caminho], cwd=self.pasta,
                           env=wine.ambiente_em(1252), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, timeout=120)
        if r.returncode != 0:
            return None
        return dict(l.split(" ", 1) for l in r.stdout.decode("utf-8").splitlines())

    def rodar(self, pagina=1252):
        """Roda o .exe com a saída padrão e a de erro em pipes: ali elas são
        bytes UTF-8 com CR LF."""
        return garantias.rodar(["wine", config.programa], self.pasta,
                               ambiente=wine.ambiente_em(pagina), timeout=120, estrito=True)


def progresso(nome):
    return garantias.linha_progresso(nome, caso.separador, caso.fim_de_linha)


# (página, nome, entrada, saída esperada). Os primeiros de cada página trazem
# os bytes escritos à mão; os outros, os do codificador do Python, que não
# tem nada em comum com o do Windows.
CONVERSOES = [
    (1252, "ola_mundo", b"ol\xc3\xa1\nmundo", bytes.fromhex("6f 6c e1 0d 0a 6d 75 6e 64 6f")),
    (1252, "portugues", "Ação, pão e maçã: “ótimo” — 5 €\r\nfim\r".encode(),
     "Ação, pão e maçã: “ótimo” — 5 €\r\nfim\r\n".encode("cp1252")),
    (1252, "vazio", b"", b""),
    (1251, "mir", "Мир\n".encode(), bytes.fromhex("cc e8 f0 0d 0a")),
    (1251, "cirilico", "Привет, мир! Ёлка № 5\rконец".encode(),
     "Привет, мир! Ёлка № 5\r\nконец".encode("cp1251")),
    (932, "nihon", "日本\n".encode(), bytes.fromhex("93 fa 96 7b 0d 0a")),
    (932, "kana_e_kanji", "日本語のテキスト、カタカナ ｶﾀｶﾅ\nおわり\n".encode(),
     "日本語のテキスト、カタカナ ｶﾀｶﾅ\r\nおわり\r\n".encode("cp932")),
    # Mais texto do que o programa entrega ao Windows de uma vez: os trechos
    # se emendam sem perder nem repetir nada.
    (932, "varios_trechos", "日本語\n".encode() * 40000 + "終".encode(),
     bytes.fromhex("93 fa 96 7b 8c ea 0d 0a") * 40000 + bytes.fromhex("8f 49")),
    # As outras páginas de dois bytes, com segundos bytes na faixa do ASCII
    # (c1 63, a1 41 em 950).
    (936, "zhong_wen", "中文\n".encode(), bytes.fromhex("d6 d0 ce c4 0d 0a")),
    (936, "jianti", "中文简体，测试。\n第二行".encode(), "中文简体，测试。\r\n第二行".encode("gbk")),
    (949, "hanguk", "한국\n".encode(), bytes.fromhex("c7 d1 b1 b9 0d 0a")),
    (949, "hangul", "한국어 텍스트입니다.\n둘째 줄 1234".encode(),
     "한국어 텍스트입니다.\r\n둘째 줄 1234".encode("cp949")),
    (950, "zhong_wen", "中文\n".encode(), bytes.fromhex("a4 a4 a4 e5 0d 0a")),
    (950, "fanti", "中文繁體，測試。\n第二行".encode(), "中文繁體，測試。\r\n第二行".encode("cp950")),
    (65001, "tudo_tem_equivalente", "\ufeffa → €\r\n😀\rМ日".encode(),
     bytes.fromhex("ef bb bf 61 20 e2 86 92 20 e2 82 ac 0d 0a f0 9f 98 80 0d 0a d0 9c e6 97 a5")),
    # Pares substitutos de ponta a ponta: um par cortado entre dois trechos
    # sairia como U+FFFD.
    (65001, "pares_em_varios_trechos", "😀\n".encode() * 40000,
     bytes.fromhex("f0 9f 98 80 0d 0a") * 40000),
]

# (página, nome, entrada, caractere recusado, posição). Entre eles, os que o
# Windows aproximaria sem WC_NO_BEST_FIT_CHARS: ā por a, é por e, ¥ por \.
RECUSAS = [
    (1252, "seta", "ação → fim".encode(), "U+2192 (→)", "linha 1, coluna 6"),
    (1252, "a_com_macron", "x\n\nā".encode(), "U+0101 (ā)", "linha 3, coluna 1"),
    (1251, "e_agudo", "Привет\ncafé".encode(), "U+00E9 (é)", "linha 2, coluna 4"),
    (1251, "o_primeiro_de_dois", "ação".encode(), "U+00E7 (ç)", "linha 1, coluna 2"),
    (932, "euro", "価格: 5€".encode(), "U+20AC (€)", "linha 1, coluna 6"),
    (932, "iene", "¥100".encode(), "U+00A5 (¥)", "linha 1, coluna 1"),
    (932, "fora_do_plano_basico", "あ\nい😀".encode(), "U+1F600 (😀)", "linha 2, coluna 2"),
    # Bem depois do primeiro trecho: a posição conta o texto todo.
    (932, "euro_no_fim", "日本語\n".encode() * 40000 + "あ€".encode(), "U+20AC (€)",
     "linha 40001, coluna 2"),
    (936, "tailandes", "中文\n文ก".encode(), "U+0E01 (ก)", "linha 2, coluna 2"),
    (949, "tailandes", "한국어ก".encode(), "U+0E01 (ก)", "linha 1, coluna 4"),
    (950, "fora_do_plano_basico", "中文\n😀".encode(), "U+1F600 (😀)", "linha 2, coluna 1"),
]


class paginas_de_codigo(caso):
    def test_numero_da_pagina_de_cada_idioma(self):
        # O número que o programa diz usar sai no diagnóstico de uma recusa;
        # em 65001 não há recusa.
        for pagina in (1252, 1251, 932, *OPCIONAIS):
            with self.subTest(pagina=pagina):
                pular_sem_idioma(self, pagina)
                self.escrever("entrada/x.txt", "\U0001F600".encode())
                codigo, _, erro = self.rodar(pagina)
                self.assertEqual(codigo, 1, erro)
                self.assertIn(f"na página de código {pagina};", erro)

    def test_conversoes_byte_a_byte(self):
        for pagina in IDIOMAS:
            casos = [c for c in CONVERSOES if c[0] == pagina]
            with self.subTest(pagina=pagina):
                pular_sem_idioma(self, pagina)
                self.setUp()
                for _, nome, entrada, _ in casos:
                    self.escrever(f"entrada/{nome}.txt", entrada)
                codigo, saida, erro = self.rodar(pagina)
                self.assertEqual((codigo, erro), (0, ""))
                self.assertTrue(saida.endswith(FECHO + "\r\n"), saida)
                self.assertEqual(sorted(saida.splitlines()[:-1]),
                                 sorted(progresso(f"{n}.txt")[:-2] for _, n, _, _ in casos))
                for _, nome, entrada, esperado in casos:
                    with self.subTest(nome):
                        self.assertEqual(self.ler(f"saida/{nome}.txt"), esperado)
                        self.assertEqual(self.ler(f"entrada/{nome}.txt"), entrada)

    def test_caracteres_sem_equivalente(self):
        for pagina, nome, entrada, caractere, posicao in RECUSAS:
            with self.subTest(nome, pagina=pagina):
                pular_sem_idioma(self, pagina)
                self.setUp()
                self.escrever(f"entrada/{nome}.txt", entrada)
                codigo, saida, erro = self.rodar(pagina)
                self.assertEqual((codigo, saida), (1, ""))
                primeira, *caracteres = erro.split("\r\n")
                self.assertEqual(
                    primeira, f"utf8_para_ansi: não foi possível converter entrada\\{nome}.txt: "
                    f"o caractere {caractere} ({posicao}) não tem equivalente na página de código "
                    f"{pagina}; nada foi gravado em saida\\{nome}.txt")
                # Depois dela, uma linha por caractere, a primeira a dele; e
                # o fim de linha do Windows em todas.
                self.assertTrue(caracteres[0].startswith(f"  {caractere}: 1 vez, na {posicao}"),
                                erro)
                self.assertEqual(caracteres[-1], "")
                self.assertNotIn("\n", "".join(caracteres))
                self.assertEqual(os.listdir(self.caminho("saida")), [])

    # (página, entrada, as linhas de cada caractere): a troca sugerida é a da
    # conversão aproximada do próprio sistema, quando ela dá um caractere da
    # página e não o padrão; a marca de um texto decomposto ganha a dica da
    # forma composta, que a página tem, em vez da aproximação. O que o Wine
    # aproxima: ā por a e Ś por S na 1252, ¥ pela barra na 932; nada para ʻ,
    # para ṃ, e para o wave dash (U+301C) na 932, que o Windows troca pelo til
    # de largura cheia (U+FF5E).
    TROCAS = [
        (1252, "Śiva ā ʻ ṃ e\u0301".encode(), [
            "U+015A (Ś): 1 vez, na linha 1, coluna 1, em \"Śiva ā ʻ ṃ e\u0301\"; troca possível: \"S\"",
            "U+0101 (ā): 1 vez, na linha 1, coluna 6, em \"Śiva ā ʻ ṃ e\u0301\"; troca possível: \"a\"",
            "U+02BB (ʻ): 1 vez, na linha 1, coluna 8, em \"Śiva ā ʻ ṃ e\u0301\"",
            "U+1E43 (ṃ): 1 vez, na linha 1, coluna 10, em \"Śiva ā ʻ ṃ e\u0301\"",
            "U+0301 (◌́): 1 vez, na linha 1, coluna 13, em \"Śiva ā ʻ ṃ e\u0301\"; o texto está "
            "decomposto: \"e\" seguido de U+0301 (◌́) é \"é\", que a página tem: salve o texto "
            "com os acentos compostos (forma NFC)",
        ]),
        (932, "価格 〜 ¥100".encode(), [
            "U+301C (〜): 1 vez, na linha 1, coluna 4, em \"価格 〜 ¥100\"",
            "U+00A5 (¥): 1 vez, na linha 1, coluna 6, em \"価格 〜 ¥100\"; troca possível: \"\\\"",
        ]),
    ]

    def test_trocas_sugeridas_pelo_sistema(self):
        for pagina, entrada, linhas in self.TROCAS:
            with self.subTest(pagina=pagina):
                self.setUp()
                self.escrever("entrada/x.txt", entrada)
                codigo, saida, erro = self.rodar(pagina)
                self.assertEqual((codigo, saida), (1, ""))
                self.assertEqual(erro.split("\r\n")[1:], ["  " + l for l in linhas] + [""])
                self.assertEqual(os.listdir(self.caminho("saida")), [])


class arquivos(caso):
    def test_nomes_fora_da_pagina_de_codigo(self):
        # Nomes que a página 1252 não tem: passam em UTF-16 do começo ao fim.
        nomes = ["ação.txt", "Привет.txt", "日本語.txt", "😀.TXT"]
        for nome in nomes:
            self.escrever("entrada/" + nome, b"texto de " + nome.encode("unicode_escape"))
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(sorted(saida.splitlines()),
                         sorted([progresso(n)[:-2] for n in nomes] + [FECHO]))
        self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(nomes))
        for nome in nomes:
            self.assertEqual(self.ler("saida/" + nome), b"texto de " + nome.encode("unicode_escape"))

    def test_saida_que_e_a_propria_entrada(self):
        # O Wine segue o link do Linux: saida\a.txt é o mesmo arquivo que
        # entrada\a.txt, e só o volume e o índice do arquivo revelam isso.
        self.escrever("entrada/a.txt", b"linha\n")
        os.symlink("entrada", self.caminho("saida"))
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, saida), (1, ""))
        self.assertIn("saida\\a.txt", erro)
        self.assertIn("entrada\\a.txt", erro)
        self.assertIn("a entrada não foi alterada", erro)
        self.assertEqual(self.ler("entrada/a.txt"), b"linha\n")

    def test_saida_que_e_link_fisico_de_outra_entrada(self):
        # A biblioteca padrão do MinGW dá a todo arquivo um nome só; o número
        # de nomes vem do próprio Windows.
        self.escrever("entrada/a.txt", b"A\n")
        self.escrever("entrada/b.txt", b"B\n")
        os.makedirs(self.caminho("saida"))
        os.link(self.caminho("entrada/b.txt"), self.caminho("saida/a.txt"))
        codigo, _, erro = self.rodar(1252)
        self.assertEqual((codigo, erro), (1, (
            "utf8_para_ansi: não foi possível gravar saida\\a.txt: a entrada entrada\\b.txt lê "
            "esse mesmo arquivo, por um link; nada foi gravado e a entrada não foi alterada\r\n")))
        self.assertEqual((self.ler("entrada/a.txt"), self.ler("entrada/b.txt")), (b"A\n", b"B\n"))

    def test_pasta_no_lugar_da_saida(self):
        self.escrever("entrada/a.txt", b"a")
        os.makedirs(self.caminho("saida/a.txt"))
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, saida), (1, ""))
        self.assertEqual(erro, "utf8_para_ansi: não foi possível gravar saida\\a.txt: é uma pasta\r\n")


    def test_motivo_do_sistema_em_portugues_em_qualquer_idioma(self):
        # Ler /proc/self/mem do início falha com EIO, que o Wine entrega como
        # ERROR_NOT_READY: o motivo vem da tabela do programa, em português,
        # qualquer que seja o idioma do sistema. (Um link para /dev/full no
        # caminho de saída, que antes dava ERROR_INVALID_PARAMETER, hoje é
        # substituído pela saída nova.)
        os.makedirs(self.caminho("entrada"))
        os.symlink("/proc/self/mem", self.caminho("entrada/a.txt"))
        resultados = {pagina: self.rodar(pagina) for pagina in (1252, 1251)}
        codigo, saida, erro = resultados[1252]
        self.assertEqual((codigo, saida), (1, ""))
        self.assertTrue(erro.startswith(
            "utf8_para_ansi: não foi possível ler entrada\\a.txt: "), erro)
        self.assertEqual(resultados[1251], resultados[1252])

    def test_nomes_mostrados_com_seguranca(self):
        # Um controle bidirecional e um caractere de uso privado aparecem pelo
        # código; os arquivos guardam os nomes como são.
        nomes = {"x\u202ez.txt": "x<U+202E>z.txt", "p\ue000z.txt": "p<U+E000>z.txt"}
        for nome in nomes:
            self.escrever("entrada/" + nome, b"a")
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(sorted(saida.splitlines()),
                         sorted([progresso(m)[:-2] for m in nomes.values()] + [FECHO]))
        self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(nomes))



class saidas_inteiras(garantias.links_em_qualquer_sistema, caso):
    """Cada saída substituída por inteiro ou não, sob o Wine: nomes de
    dispositivo, caminhos longos, links no caminho de saída, entradas que
    nenhuma saída pode mudar, a pasta que não distingue maiúsculas (como todo
    caminho sob o Wine) e o Ctrl-C no meio de uma gravação.

    Cada cenário confere, depois da execução, as garantias de toda execução
    (garantias.conferencias); os cenários de links são os da suíte do Linux
    (garantias.links_em_qualquer_sistema)."""

    def test_nomes_de_dispositivo_sao_arquivos_comuns(self):
        nomes = ["con.txt", "NUL.TXT", "aux.txt", "prn.txt", "com1.txt", "lpt1.txt", "nul.a.txt"]
        for nome in nomes:
            self.escrever("entrada/" + nome, b"texto de " + nome.encode() + b"\n")
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(sorted(saida.splitlines()[:-1]), sorted(progresso(n)[:-2] for n in nomes))
        self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(nomes))

    def test_nome_que_o_windows_nao_aceita_nao_e_pulado_calado(self):
        # Um .txt comum com um nome que o Windows não abre (criado por outro
        # sistema numa pasta compartilhada): a listagem o dá, o sistema não o
        # examina pelo nome. Pular calado terminaria com estado 0 sem tê-lo
        # convertido.
        for nome in ["q?.txt", "e*.txt", "p|.txt"]:
            with self.subTest(nome):
                self.setUp()
                self.escrever("entrada/" + nome, b"texto\n")
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual(codigo, 1, (saida, erro))
                self.assertNotIn(FECHO, saida)
                self.assertIn("não foi possível examinar entrada\\", erro)
                self.assertEqual(os.listdir(self.caminho("saida")), [])

    def test_caminho_com_mais_de_260_caracteres(self):
        nome = "n" * 250 + ".txt"
        self.escrever("entrada/" + nome, b"longo\n")
        self.escrever("saida/" + nome, b"antiga")
        self.assertGreater(len(self.caminho("saida", nome)), 260)
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, progresso(nome) + FECHO + "\r\n")

    def test_saida_somente_leitura(self):
        # O atributo somente leitura, posto pelo próprio Windows ou visto
        # pelo Wine num arquivo sem permissão de escrita: o Windows não
        # deixaria substituí-lo (ERROR_ACCESS_DENIED), e a mensagem diz por quê.
        for como in ("attrib", "chmod"):
            with self.subTest(como):
                self.setUp()
                self.escrever("entrada/a.txt", b"novo\n")
                self.escrever("saida/a.txt", b"antiga")
                if como == "chmod":
                    os.chmod(self.caminho("saida/a.txt"), 0o444)
                else:
                    subprocess.run(["wine", "attrib", "+r", "saida\\a.txt"], cwd=self.pasta,
                                   env=wine.ambiente_em(1252), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, check=True, timeout=120)
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual((codigo, saida), (1, ""))
                self.assertEqual(erro, "utf8_para_ansi: não foi possível gravar saida\\a.txt: o "
                                       "arquivo que já está lá é somente leitura e não é "
                                       "substituído (desmarque \"Somente leitura\" nas "
                                       "propriedades dele, ou apague-o); nada foi gravado, e ele "
                                       "ficou como estava: não é a conversão desta execução\r\n")
                self.assertEqual(self.ler("saida/a.txt"), b"antiga")
                self.assertEqual(self.sobras(), [])

    def test_duas_entradas_que_dariam_a_mesma_saida(self):
        # A pasta do Linux distingue a.txt de A.TXT; a saída, vista pelo
        # Windows, não.
        self.escrever("entrada/a.txt", b"minusculas\n")
        self.escrever("entrada/A.TXT", b"MAIUSCULAS\n")
        os.makedirs(self.caminho("saida"))
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual(codigo, 1)
        linhas = saida.splitlines()
        self.assertEqual(len(linhas), 1, saida)
        primeira = linhas[0][len("Convertido: "):].split(" → ")[0]
        self.assertIn("entrada\\" + primeira, erro)
        self.assertIn("maiúsculas", erro)
        self.assertEqual(os.listdir(self.caminho("saida")), [primeira])

    def test_saida_antiga_com_outra_caixa(self):
        self.escrever("entrada/nota.txt", b"nova\n")
        self.escrever("saida/NOTA.TXT", b"antiga")
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, saida, erro), (0, progresso("nota.txt") + FECHO + "\r\n", ""))
        nomes = os.listdir(self.caminho("saida"))
        self.assertEqual(len(nomes), 1)
        self.assertEqual(self.ler("saida/" + nomes[0]), b"nova\r\n")
        if nomes == ["NOTA.TXT"]:
            self.skipTest("o Wine não muda só a caixa de um nome: MoveFileExW de NOTA.TXT para "
                          "nota.txt responde sucesso e deixa NOTA.TXT")
        self.assertEqual(nomes, ["nota.txt"])

    def test_arquivo_maior_que_o_tamanho_anunciado(self):
        os.makedirs(self.caminho("entrada"))
        os.symlink("/proc/version", self.caminho("entrada/v.txt"))
        codigo, saida, erro = self.rodar(1252)
        self.assertEqual((codigo, saida), (1, ""))
        self.assertIn("entrada\\v.txt: o conteúdo não tem o tamanho que o sistema informa", erro)

    TEXTO_GRANDE = b"linha de texto comprida o bastante\n" * (6 << 20)

    def iniciar(self):
        return subprocess.Popen(["wine", config.programa], cwd=self.pasta,
                                env=wine.ambiente_em(1252), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def esperar_temporario(self, p, minimo=0):
        """Espera um temporário com mais de `minimo` bytes. O temporário vive
        menos de um segundo: quem chama age logo, sobre p.pid (o script
        `wine` dá lugar ao processo que roda o .exe, com o mesmo número)."""
        limite = time.monotonic() + 120
        while time.monotonic() < limite and p.poll() is None:
            s = self.sobras()
            try:
                if s and os.path.getsize(self.caminho("saida", s[0])) > minimo:
                    return
            except OSError:
                pass  # um temporário pequeno que já recebeu o seu nome
            time.sleep(0.002)
        self.fail("o temporário não apareceu")

    def rodar_interrompendo(self, sinal, minimo=0, antes_do_sinal=lambda: None):
        """Roda o .exe, espera um temporário com mais de `minimo` bytes e
        manda `sinal` ao processo do Wine que roda o .exe."""
        p = self.iniciar()
        self.esperar_temporario(p, minimo)
        antes_do_sinal()
        os.kill(p.pid, sinal)
        saida, erro = p.communicate(timeout=120)
        return p.returncode, saida.decode(), erro.decode()

    def interromper_no_meio(self, sinal):
        """Roda o .exe sobre uma saída antiga, espera o temporário aparecer
        pela metade e manda `sinal` ao processo do Wine que roda o .exe."""
        self.escrever("entrada/a.txt", self.TEXTO_GRANDE)
        self.escrever("saida/a.txt", b"antiga completa\r\n")

        def no_meio():
            self.assertEqual(len(self.sobras()), 1, "o temporário não apareceu")
            self.assertEqual(self.ler("saida/a.txt"), b"antiga completa\r\n")

        return self.rodar_conferindo(lambda: self.rodar_interrompendo(sinal, 0, no_meio))[:3]

    def test_ctrl_c_no_meio_da_gravacao(self):
        # O Wine entrega o SIGINT ao tratador de console do programa como
        # Ctrl-C; o estado é STATUS_CONTROL_C_EXIT, do qual o Linux só vê o
        # byte baixo (0x3A).
        codigo, saida, _ = self.interromper_no_meio(signal.SIGINT)
        self.assertEqual((codigo, saida), (0xC000013A & 0xFF, ""))
        self.assertEqual(self.ler("saida/a.txt"), b"antiga completa\r\n")
        self.assertEqual(self.sobras(), [])

    def test_ctrl_c_escreve_as_linhas_dos_ja_convertidos(self):
        # Com a saída padrão num pipe, as linhas esperam num lote; o Ctrl-C
        # no meio de um arquivo grande as escreve antes de encerrar, do fluxo
        # do tratador: cada arquivo já convertido tem a sua linha, e nenhuma
        # linha fica sem a sua saída.
        pequenos = self.escrever_pequenos()
        # Um nome que a listagem do Wine dá depois de vários dos pequenos: a
        # ordem das linhas de uma execução com ele vazio a mostra.
        candidatos = [f"{letra}_grande.txt" for letra in "zyxwq"] + [f"g{n}.txt" for n in range(9)]
        for grande in candidatos:
            self.escrever("entrada/" + grande, b"")
            _, saida, _ = self.rodar(1252)
            shutil.rmtree(self.caminho("saida"))
            if saida.splitlines(keepends=True).index(progresso(grande)) >= 30:
                break
            os.remove(self.caminho("entrada", grande))
        self.escrever("entrada/" + grande, self.TEXTO_GRANDE)
        os.makedirs(self.caminho("saida"))

        codigo, saida, _, _ = self.rodar_conferindo(
            lambda: self.rodar_interrompendo(signal.SIGINT, minimo=1 << 20))
        self.assertEqual(codigo, 0xC000013A & 0xFF)
        convertidos = sorted(n for n in os.listdir(self.caminho("saida")) if n in pequenos)
        self.assertGreater(len(convertidos), 0)
        self.assertEqual(sorted(saida.splitlines(keepends=True)),
                         [progresso(n) for n in convertidos])
        for nome in convertidos:
            self.assertEqual(self.ler("saida/" + nome), garantias.convertido(pequenos[nome]))
        self.assertEqual(self.sobras(), [])

    def test_morte_sem_aviso_e_a_execucao_seguinte_limpa(self):
        codigo, _, _ = self.interromper_no_meio(signal.SIGKILL)
        self.assertNotEqual(codigo, 0)
        self.assertEqual(self.ler("saida/a.txt"), b"antiga completa\r\n")
        # O wineserver fecha os handles do processo morto; a execução
        # seguinte remove o temporário e converte.
        self.escrever("entrada/a.txt", b"curta\n")
        codigo, _, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(self.sobras(), [])
        self.assertEqual(self.ler("saida/a.txt"), b"curta\r\n")

    def test_temporario_vivo_nenhum_vizinho_o_remove(self):
        # O processo é parado com o temporário pela metade: nem outro
        # programa (DeleteFileW, que compartilha tudo) nem outra execução,
        # que chega à mesma pasta de saída por um link e a limpa de sobras,
        # o removem. Retomado, ele termina a saída inteira.
        if not config.lancador or not os.path.exists(config.lancador):
            self.skipTest("sem o lançador de teste (lancador_teste.exe)")
        self.escrever("entrada/a.txt", self.TEXTO_GRANDE)
        self.escrever("vizinho/entrada/b.txt", b"do vizinho\n")
        os.symlink("../saida", self.caminho("vizinho/saida"))
        os.makedirs(self.caminho("saida"))

        def vizinhos():
            p = self.iniciar()
            self.esperar_temporario(p)
            os.kill(p.pid, signal.SIGSTOP)
            try:
                temporario = self.sobras()[0]
                r = subprocess.run(["wine", config.lancador, "remover", "saida\\" + temporario],
                                   cwd=self.pasta, env=wine.ambiente_em(1252),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=120)
                self.assertEqual(r.stdout.decode().split(), ["recusado", "32"])
                r = subprocess.run(["wine", config.programa], cwd=self.caminho("vizinho"),
                                   env=wine.ambiente_em(1252), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(self.sobras(), [temporario])
            finally:
                os.kill(p.pid, signal.SIGCONT)
            saida, erro = p.communicate(timeout=120)
            return p.returncode, saida.decode(), erro.decode()

        codigo, saida, erro, _ = self.rodar_conferindo(vizinhos, entrada_vizinha="vizinho/entrada")
        self.assertEqual((codigo, saida, erro), (0, progresso("a.txt") + FECHO + "\r\n", ""))
        self.assertEqual(self.sobras(), [])
        self.assertEqual(self.ler("saida/b.txt"), b"do vizinho\r\n")

    def test_ctrl_c_durante_a_escrita_das_linhas(self):
        # Mais linhas do que o pipe guarda: o programa para no meio da escrita
        # de um lote, à espera de quem lê, e o Ctrl-C chega ali. Com um
        # leitor lento, mas vivo, saem todas as linhas das saídas gravadas,
        # inteiras e uma vez cada; com um que nunca lê, o programa acaba mesmo
        # assim, e o que saiu são linhas inteiras.
        nomes = [f"{i:03}_{'n' * 150}.txt" for i in range(300)]
        for leitor in ("lento", "ausente"):
            with self.subTest(leitor):
                self.setUp()
                for nome in nomes:
                    self.escrever("entrada/" + nome, b"x\n")
                os.makedirs(self.caminho("saida"))
                codigo, saida, erro, _ = self.rodar_conferindo(
                    lambda: self.interromper_com_o_pipe_cheio(leitor == "lento"))
                self.assertEqual((codigo, erro), (0xC000013A & 0xFF, ""))
                linhas = saida.splitlines(keepends=True)
                self.assertEqual(len(set(linhas)), len(linhas), "uma linha saiu duas vezes")
                self.assertTrue(set(linhas) <= {progresso(n) for n in nomes}, linhas[-3:])
                gravadas = {progresso(n) for n in os.listdir(self.caminho("saida"))}
                if leitor == "lento":
                    self.assertEqual(set(linhas), gravadas)
                self.assertEqual(self.sobras(), [])

    def test_ctrl_c_em_qualquer_instante_da_conversao(self):
        # Muitas saídas pequenas, a saída padrão lida aos poucos, e o Ctrl-C
        # depois de um número diferente delas em cada caso: no meio da
        # criação de um temporário, de um nome, de uma linha entrando no lote
        # ou de uma escrita. Nenhum temporário fica, e cada saída nomeada tem
        # a sua linha.
        nomes = [f"{i:03}.txt" for i in range(400)]
        for depois_de in (1, 2, 30, 60, 100, 150, 200, 250):
            with self.subTest(depois_de=depois_de):
                self.setUp()
                for nome in nomes:
                    self.escrever("entrada/" + nome, f"texto de {nome}\n".encode())
                os.makedirs(self.caminho("saida"))
                codigo, saida, erro, linhas = self.rodar_conferindo(
                    lambda: self.interromper_depois_de(depois_de))
                self.assertEqual((codigo, erro), (0xC000013A & 0xFF, ""))
                self.assertEqual(self.sobras(), [])
                self.assertEqual(sorted(linhas), sorted(os.listdir(self.caminho("saida"))))

    def interromper_depois_de(self, saidas):
        """Roda o .exe com a saída padrão num pipe pequeno lido aos poucos e
        manda o Ctrl-C assim que `saidas` saídas têm nome."""
        p, leitura = self.iniciar_com_pipe_pequeno()
        limite = time.monotonic() + 120
        while p.poll() is None and len(os.listdir(self.caminho("saida"))) < saidas:
            self.assertLess(time.monotonic(), limite, "as saídas não apareceram")
            time.sleep(0.001)
        os.kill(p.pid, signal.SIGINT)
        return self.ler_ate_o_fim(p, leitura, 256)

    def iniciar_com_pipe_pequeno(self):
        """O .exe com a saída padrão num pipe de 4 KiB; o processo e a ponta
        de leitura."""
        p = self.iniciar()
        leitura = p.stdout.fileno()
        fcntl.fcntl(leitura, fcntl.F_SETPIPE_SZ, 4096)
        return p, leitura

    def ler_ate_o_fim(self, p, leitura, pedaco):
        """Lê a saída padrão até o fim, `pedaco` bytes a cada 2 ms, e espera
        o processo; o estado, a saída e o erro."""
        saida = b""
        while parte := os.read(leitura, pedaco):
            saida += parte
            time.sleep(0.002)
        _, erro = p.communicate(timeout=120)
        return p.returncode, saida.decode(), erro.decode()

    def interromper_com_o_pipe_cheio(self, lendo):
        p, leitura = self.iniciar_com_pipe_pequeno()
        capacidade = fcntl.fcntl(leitura, fcntl.F_GETPIPE_SZ)

        def no_pipe():
            n = bytearray(4)
            fcntl.ioctl(leitura, termios.FIONREAD, n)
            return int.from_bytes(n, sys.byteorder)

        # O pipe cheio (as escritas acabam em fim de linha: quase até a
        # capacidade) e nenhuma saída nova por meio segundo: o programa está
        # parado na escrita.
        limite, antes, desde = time.monotonic() + 120, None, time.monotonic()
        while p.poll() is None and time.monotonic() - desde < 0.5:
            self.assertLess(time.monotonic(), limite, "o programa não parou na escrita")
            agora = len(os.listdir(self.caminho("saida")))
            if no_pipe() < capacidade // 2 or agora != antes:
                antes, desde = agora, time.monotonic()
            time.sleep(0.05)
        self.assertIsNone(p.poll(), "o programa terminou sem encher o pipe")
        os.kill(p.pid, signal.SIGINT)
        if not lendo:
            # Ninguém lê: o programa não pode esperar para sempre.
            p.wait(timeout=15)
        return self.ler_ate_o_fim(p, leitura, 1024)

    def test_saida_substituida_guarda_atributos_e_acesso(self):
        # Como a substituição do próprio Windows: a saída nova continua
        # oculta, com a mesma lista de acesso. O Wine guarda os atributos num
        # atributo estendido do arquivo e lê a lista de acesso das permissões
        # do Linux (0600: nada para os outros). A outra saída, sem nada disso,
        # também fica como era, e não oculta como o nome do temporário
        # (começa com ponto) a faria no Wine.
        for nome in ("oculta.txt", "comum.txt"):
            self.escrever("entrada/" + nome, b"nova\n")
            self.escrever("saida/" + nome, b"antiga")
        os.chmod(self.caminho("saida/oculta.txt"), 0o600)
        subprocess.run(["wine", "attrib", "+h", "saida\\oculta.txt"], cwd=self.pasta,
                       env=wine.ambiente_em(1252), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, timeout=120)

        def vistos():
            r = {}
            for nome in ("oculta.txt", "comum.txt"):
                v = self.como_o_windows_ve("saida\\" + nome)
                r[nome] = (int(v["atributos"], 16) & OCULTO, v["acesso"])
            return r

        antes = vistos()
        if not antes["oculta.txt"][0]:
            self.skipTest("o Wine não guardou o atributo oculto (attrib +h)")
        self.assertNotEqual(antes["oculta.txt"][1], antes["comum.txt"][1])
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(vistos(), antes)

    def test_nome_com_separador_nunca_e_caminho(self):
        # Uma pasta do Linux vista pelo Wine (como um compartilhamento de
        # rede) dá nomes com \ e :, que o Windows leria como pastas, unidade
        # ou fluxo de dados: z:\...\fora\alvo.txt levaria ao arquivo de fora
        # das duas pastas (Z: é a raiz do Linux), b:a.txt ao fluxo "a.txt" de
        # um arquivo b.
        for caso in ("fora_pela_unidade", "c\\d.txt", "b:a.txt"):
            with self.subTest(caso):
                self.setUp()
                nome = caso
                if caso == "fora_pela_unidade":
                    nome = "z:" + self.caminho("fora", "alvo.txt").replace("/", "\\")
                self.escrever("entrada/" + nome, b"de dentro\n")
                self.escrever("fora/alvo.txt", b"de fora\n")
                os.makedirs(self.caminho("saida"))
                codigo, saida, erro, _ = self.rodar_conferindo()
                self.assertEqual((codigo, saida, erro), (1, "", (
                    f"utf8_para_ansi: não foi possível ler entrada\\{nome}: o nome da entrada não "
                    "é válido como nome de um arquivo (tem um separador de caminho, como \\, / ou "
                    ":, ou é . ou ..); nada foi lido nem gravado\r\n")))
                self.assertEqual(os.listdir(self.caminho("saida")), [])

    def test_nome_curto_de_outra_saida(self):
        # No Windows, o nome 8.3 de um arquivo de nome longo também leva a
        # ele: uma entrada com esse nome substituiria a saída antiga de outro
        # nome.
        longo = "relatorio_mensal_longo.txt"
        self.escrever("saida/" + longo, b"antiga\r\n")
        curto = self.como_o_windows_ve("saida\\" + longo)["curto"]
        if curto == longo:
            self.skipTest(f"o Wine não deu a {longo} um nome curto")
        self.escrever("entrada/" + curto, b"nova\n")
        codigo, saida, erro, _ = self.rodar_conferindo()
        self.assertEqual((codigo, saida, erro), (1, "", (
            f"utf8_para_ansi: não foi possível gravar saida\\{curto}: esse caminho leva ao "
            f"arquivo saida\\{longo} (é um nome curto, 8.3, desse arquivo); nada foi gravado, e "
            "ele ficou como estava\r\n")))
        self.assertEqual(os.listdir(self.caminho("saida")), [longo])
        self.assertEqual(self.ler("saida/" + longo), b"antiga\r\n")

    def test_pares_de_caixa_alem_do_latin_1(self):
        # O Windows (e o Wine) compara nomes sem a caixa por toda a tabela do
        # Unicode, não só pelo Latin-1: œ e Œ são o mesmo nome na pasta de
        # saída.
        for a, b in PARES_DE_CAIXA:
            with self.subTest(a):
                self.setUp()
                self.escrever("sonda/" + a, b"")
                dobra = self.como_o_windows_ve("sonda\\" + b)
                shutil.rmtree(self.caminho("sonda"))
                if dobra is None:
                    self.skipTest(f"o Wine não toma {b} por {a} nos seus caminhos")
                self.escrever("entrada/" + a, b"minusculas\n")
                self.escrever("entrada/" + b, b"MAIUSCULAS\n")
                os.makedirs(self.caminho("saida"))
                codigo, saida, erro, _ = self.rodar_conferindo()
                linhas = saida.splitlines()
                self.assertEqual((codigo, len(linhas)), (1, 1), (saida, erro))
                primeira = linhas[0][len("Convertido: "):].split(" → ")[0]
                segunda = b if primeira == a else a
                self.assertEqual(erro, (
                    f"utf8_para_ansi: não foi possível gravar saida\\{segunda}: a pasta de saída "
                    f"não distingue maiúsculas de minúsculas, e entrada\\{primeira} já foi "
                    "convertido nesse mesmo caminho nesta execução; nada foi gravado\r\n"))
                self.assertEqual(os.listdir(self.caminho("saida")), [primeira])


OCULTO = 0x2  # FILE_ATTRIBUTE_HIDDEN

# Letras que só a tabela inteira de maiúsculas dobra: Latin Extended, a
# eslava do Latin-1 que sobe para fora dele (ÿ → Ÿ), cirílico e grego com
# acento.
PARES_DE_CAIXA = [
    ("œuvre.txt", "ŒUVRE.txt"),
    ("šum.txt", "ŠUM.txt"),
    ("ÿes.txt", "ŸES.txt"),
    ("łąka.txt", "ŁĄKA.txt"),
    ("дом.txt", "ДОМ.txt"),
    ("άλφα.txt", "ΆΛΦΑ.txt"),
]

SALVAR_EM_UTF8 = "abra-o num editor de texto e salve-o de novo com a codificação UTF-8"

# (página, nome, entrada, o que o diagnóstico diz depois de "(linha 1, coluna N); ").
DICAS = [
    (1252, "unicode_do_windows", b"\xff\xfe" + "Olá\r\n".encode("utf-16-le"),
     "o arquivo está em UTF-16 LE (começa com a marca FF FE), não em UTF-8: " + SALVAR_EM_UTF8),
    (1251, "unicode_do_windows", b"\xff\xfe" + "Привет".encode("utf-16-le"),
     "o arquivo está em UTF-16 LE (começa com a marca FF FE), não em UTF-8: " + SALVAR_EM_UTF8),
    (1252, "ja_na_pagina", "Olá".encode("cp1252"),
     "o arquivo parece já estar na página de código 1252, em que E1 é \"á\": se está, ele não "
     "precisa desta conversão; senão, " + SALVAR_EM_UTF8),
    (1251, "ja_na_pagina", "Привет".encode("cp1251"),
     "o arquivo parece já estar na página de código 1251, em que CF é \"П\": se está, ele não "
     "precisa desta conversão; senão, " + SALVAR_EM_UTF8),
    # De dois bytes: o caractere inteiro, não só o byte recusado.
    (932, "ja_na_pagina", "日本".encode("cp932"),
     "o arquivo parece já estar na página de código 932, em que 93 FA é \"日\": se está, ele não "
     "precisa desta conversão; senão, " + SALVAR_EM_UTF8),
    # Onde a página ANSI é UTF-8, não há página a sugerir.
    (65001, "ja_na_pagina", "Olá".encode("cp1252"), None),
]


class dicas(caso):
    def test_entradas_erradas_mais_comuns(self):
        for pagina, nome, entrada, dica in DICAS:
            with self.subTest(nome, pagina=pagina):
                self.setUp()
                self.escrever(f"entrada/{nome}.txt", entrada)
                codigo, saida, erro = self.rodar(pagina)
                self.assertEqual((codigo, saida), (1, ""))
                self.assertTrue(erro.startswith(
                    f"utf8_para_ansi: não foi possível ler entrada\\{nome}.txt: não é UTF-8 "
                    "válido: "), erro)
                self.assertEqual(erro.count("\n"), 1, erro)
                if dica is None:
                    self.assertTrue(erro.endswith(")\r\n"), erro)
                else:
                    self.assertTrue(erro.endswith("); " + dica + "\r\n"), erro)
                self.assertEqual(os.listdir(self.caminho("saida")), [])


# Os códigos do Windows que operações de pasta, arquivo e fluxo dão, e o que o
# diagnóstico diz de cada um; a biblioteca padrão do C++ diria, por exemplo,
# "não encontrado" para 123 e 64, e "erro de E/S" para 1816.
MOTIVOS = {
    2: "arquivo ou pasta não encontrado",
    5: "permissão negada",
    32: "o arquivo está aberto em outro programa, que não permite este acesso (feche-o e tente "
        "de novo)",
    33: "outro programa travou uma parte do arquivo",
    64: "o nome de rede não está mais disponível (a conexão com a pasta compartilhada caiu)",
    109: "quem a lia já a fechou",
    112: "não há espaço livre no disco",
    123: "o nome do arquivo, da pasta ou da unidade não é válido",
    206: "o nome ou o caminho é longo demais",
    # A saída padrão num pipe cujo leitor saiu: 109, 232 ou 233, conforme o
    # instante; as três dizem o mesmo.
    232: "quem a lia já a fechou",
    233: "quem a lia já a fechou",
    1295: "a cota de disco do usuário se esgotou",
    1816: "a cota do processo não basta para concluir a operação",
}


class motivos(caso):
    def sondar(self, pagina, codigos):
        if not config.sonda or not os.path.exists(config.sonda):
            self.skipTest("sem a sonda da tabela de motivos (sonda_motivos.exe)")
        r = subprocess.run(["wine", config.sonda, *map(str, codigos)], env=wine.ambiente_em(pagina),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True,
                           timeout=120)
        linhas = r.stdout.decode("utf-8").splitlines()
        return dict(l.split(": ", 1) for l in linhas)

    def test_tabela_em_portugues(self):
        for pagina in (1252, 1251):
            with self.subTest(pagina=pagina):
                self.assertEqual(self.sondar(pagina, MOTIVOS),
                                 {str(c): m for c, m in MOTIVOS.items()})

    def test_fora_da_tabela_o_texto_do_sistema_em_portugues_com_o_numero(self):
        # ERROR_TIMEOUT não está na tabela: o texto vem do Windows, pedido
        # primeiro em português, também num sistema em russo.
        textos = {pagina: self.sondar(pagina, [1460])["1460"] for pagina in (1252, 1251)}
        self.assertEqual(textos[1252], textos[1251])
        self.assertTrue(textos[1252].endswith(" (código 1460 do sistema)"), textos)
        self.assertFalse(any("\u0400" <= c <= "\u04ff" for c in textos[1251]), textos)


class console(caso):
    """O programa num console de verdade: um tmux, cuja tela o teste lê. Bytes
    UTF-8 escritos ali apareceriam como "Convers├úo conclu├¡da" (a página do
    console é a 850), e só WriteConsoleW mostra o texto como ele é."""

    def tela_apos(self, pagina):
        soquete = self.caminho("tmux.sock")
        ambiente = {**wine.ambiente_em(pagina), "TERM": "xterm"}
        marca = "[fim da execução"
        # A entrada vem de /dev/null: sob o Wine, o programa iniciado direto
        # de um terminal é o único processo no seu console, como num duplo
        # clique, e esperaria um Enter (teste_janela.py testa a espera).
        comando = (f"cd '{self.pasta}' && wine '{config.programa}' </dev/null; "
                   f"echo \"{marca} $?]\"; exec sleep 300")
        subprocess.run(["tmux", "-u", "-S", soquete, "-f", "/dev/null", "new-session", "-d",
                        "-x", "250", "-y", "30", comando], env=ambiente, check=True, timeout=30)
        try:
            limite = time.monotonic() + 120
            while True:
                tela = subprocess.run(["tmux", "-u", "-S", soquete, "capture-pane", "-p"],
                                      env=ambiente, stdout=subprocess.PIPE, check=True,
                                      timeout=30).stdout.decode("utf-8")
                if marca in tela or time.monotonic() > limite:
                    return [l.rstrip() for l in tela.splitlines() if l.strip()]
                time.sleep(0.2)
        finally:
            subprocess.run(["tmux", "-S", soquete, "kill-server"], env=ambiente, timeout=30)

    def test_linhas_de_progresso_e_fecho_na_tela(self):
        self.escrever("entrada/ação.txt", "olá\n".encode())
        tela = self.tela_apos(1252)
        self.assertEqual(tela, ["Convertido: ação.txt → saida\\ação.txt", FECHO,
                                "[fim da execução 0]"])
        self.assertEqual(self.ler("saida/ação.txt"), b"ol\xe1\r\n")

    def test_diagnostico_na_tela(self):
        self.escrever("entrada/seta.txt", "a → b".encode())
        tela = self.tela_apos(1252)
        self.assertEqual(tela, [
            "utf8_para_ansi: não foi possível converter entrada\\seta.txt: o caractere U+2192 (→) "
            "(linha 1, coluna 3) não tem equivalente na página de código 1252; nada foi gravado "
            "em saida\\seta.txt",
            "  U+2192 (→): 1 vez, na linha 1, coluna 3, em \"a → b\"",
            "[fim da execução 1]"])


class comum(unittest.TestCase):
    """Os testes de ponta a ponta de todas as plataformas, com o .exe sob o
    Wine: um teste por página de código (test_1252, test_932...)."""

    def em_pagina(self, pagina):
        if config.comum is None:
            self.skipTest("sem --comum")
        pular_sem_idioma(self, pagina)
        r = subprocess.run([sys.executable, config.comum, "--programa", config.programa,
                            "--executor", "wine", "--pagina", str(pagina)],
                           env=wine.ambiente_em(pagina), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        saida = r.stdout.decode("utf-8", "replace")
        # Os avisos da suíte (uma execução refeita) aparecem também quando ela
        # passa.
        for linha in saida.splitlines():
            if "AVISO: " in linha:
                print(f"página {pagina}: {linha}", file=sys.stderr, flush=True)
        self.assertEqual(r.returncode, 0, saida)


for _pagina in IDIOMAS:
    setattr(comum, f"test_{_pagina}", lambda self, pagina=_pagina: self.em_pagina(pagina))


def abrir_pacote(zip_):
    """Abre o zip numa pasta própria e dá o caminho do .exe que está nele."""
    with zipfile.ZipFile(zip_) as z:
        nomes = sorted(z.namelist())
        if nomes != ["LEIAME.txt", "utf8_para_ansi.exe"]:
            sys.exit(f"{zip_}: o pacote deveria ter só o .exe e o LEIAME.txt, tem {nomes}")
        # O Bloco de Notas anterior ao Windows 10 1903 só lê UTF-8 com a marca.
        leiame = z.read("LEIAME.txt")
        if not leiame.startswith(b"\xef\xbb\xbf") or b"\n" in leiame.replace(b"\r\n", b""):
            sys.exit(f"{zip_}: o LEIAME.txt deveria ser UTF-8 com a marca e CR LF")
        leiame[3:].decode("utf-8")
        pasta = os.path.join(wine.pasta, "pacote")
        z.extractall(pasta)
    return os.path.join(pasta, "utf8_para_ansi.exe")


def main():
    p = argparse.ArgumentParser()
    qual = p.add_mutually_exclusive_group(required=True)
    qual.add_argument("--programa")
    qual.add_argument("--pacote")
    p.add_argument("--comum")
    p.add_argument("--sonda", help="sonda_motivos.exe; sem ela, a que está ao lado do zip ou do "
                                   ".exe")
    p.add_argument("--lancador", help="lancador_teste.exe; sem ele, o de tests/windows ao lado do "
                                      "zip ou do .exe")
    args, resto = p.parse_known_args()
    config.comum = os.path.abspath(args.comum) if args.comum else None
    compilacao = os.path.dirname(os.path.abspath(args.pacote or args.programa))
    config.sonda = os.path.abspath(args.sonda or os.path.join(compilacao, "sonda_motivos.exe"))
    config.lancador = os.path.abspath(args.lancador or os.path.join(
        compilacao, "tests", "windows", "lancador_teste.exe"))
    try:
        wine.preparar()
        if args.pacote:
            config.programa = abrir_pacote(args.pacote)
        else:
            config.programa = os.path.abspath(args.programa)
        programa = unittest.main(argv=[sys.argv[0], *resto], verbosity=2, exit=False)
    finally:
        wine.encerrar()
    sys.exit(0 if programa.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
