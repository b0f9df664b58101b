#!/usr/bin/env python3
"""Testes de ponta a ponta: cada caso monta uma pasta de trabalho nova, roda o
executável de verdade nela e compara bytes, saída padrão, saída de erro e
estado de saída.

Uso: ponta_a_ponta.py --programa CAMINHO [--executor CMD] [--pagina N]
--executor roda o programa por meio de outro (wine, por exemplo); --pagina é a
página de código que o programa deve usar (1252 fora do Windows).
"""
import argparse
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import garantias  # noqa: E402
from garantias import FECHO, aviso_de_saida_antiga, com_aviso_de_saida_antiga  # noqa: E402

config = argparse.Namespace(programa=None, executor=None, pagina=1252)


def no_windows():
    return config.programa.lower().endswith(".exe")


def fim_linha():
    return "\r\n" if no_windows() else "\n"


def separador():
    return "\\" if no_windows() else "/"


def linha_progresso(nome):
    return garantias.linha_progresso(nome, separador(), fim_linha())


def fecho():
    return FECHO + fim_linha()


SALVAR_EM_UTF8 = "abra-o num editor de texto e salve-o de novo com a codificação UTF-8"
ARQUIVO_CORTADO = ("o arquivo parece cortado: ele acaba no meio de um caractere (uma cópia ou um "
                   "download que não terminou?); copie-o de novo do original")


class caso(garantias.conferencias, unittest.TestCase):
    """Uma pasta de trabalho nova por teste, e os meios de rodar o programa nela."""

    def setUp(self):
        for alvo in (type(self), getattr(self, self._testMethodName)):
            if no_windows() and getattr(alvo, "so_linux", None):
                self.skipTest(alvo.so_linux)
            if config.pagina != 1252 and getattr(alvo, "so_1252", False):
                self.skipTest("tabela de windows-1252")
        self.separador, self.fim_de_linha = separador(), fim_linha()
        self.criar_pasta_de_trabalho()

    def rodar(self, *argumentos, usuario=None, timeout=60, juntar_saidas=False, preparar=None):
        comando = [config.programa, *argumentos]
        if config.executor:
            comando = [*config.executor.split(), *comando]
        if usuario is not None:
            comando = ["setpriv", f"--reuid={usuario}", f"--regid={usuario}",
                       "--clear-groups", *comando]
        return garantias.rodar(comando, self.pasta, timeout=timeout,
                               juntar_saidas=juntar_saidas, preparar=preparar)


def so_linux(motivo="usa recursos do Linux"):
    """Marca um teste ou classe que só vale fora do Windows; a decisão fica para
    a hora de rodar, quando já se sabe qual programa é."""
    def marcar(alvo):
        alvo.so_linux = motivo
        return alvo
    return marcar


def so_1252(alvo):
    alvo.so_1252 = True
    return alvo


class pastas_de_trabalho(caso):
    def test_pasta_vazia_cria_as_duas_pastas(self):
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, saida, erro), (0, fecho(), ""))
        self.assertEqual(sorted(os.listdir(self.pasta)), ["entrada", "saida"])
        self.assertEqual(os.listdir(self.caminho("entrada")), [])
        self.assertEqual(os.listdir(self.caminho("saida")), [])

    def test_pastas_existentes_e_vazias_nada_muda(self):
        os.mkdir(self.caminho("entrada"))
        os.mkdir(self.caminho("saida"))
        antes = self.instantaneo()
        self.assertEqual(self.rodar(), (0, fecho(), ""))
        self.assertEqual(self.instantaneo(), antes)

    def test_argumentos_sao_ignorados(self):
        self.escrever("entrada/a.txt", b"a")
        self.assertEqual(self.rodar("--ajuda", "outra"), (0, linha_progresso("a.txt") + fecho(), ""))

    def test_arquivo_no_lugar_da_pasta_de_entrada(self):
        self.escrever("entrada", b"sou um arquivo")
        codigo, saida, erro = self.rodar()
        self.assertEqual(saida, "")
        linha = self.assert_falhou(codigo, saida, erro, "entrada")
        self.assertIn("não é uma pasta", linha)
        self.assertFalse(os.path.exists(self.caminho("saida")))
        self.assertEqual(self.ler("entrada"), b"sou um arquivo")

    def test_arquivo_no_lugar_da_pasta_de_saida(self):
        self.escrever("entrada/a.txt", b"a")
        self.escrever("saida", b"sou um arquivo")
        codigo, saida, erro = self.rodar()
        self.assertEqual(saida, "")
        self.assert_falhou(codigo, saida, erro, "saida")
        self.assertEqual(self.ler("saida"), b"sou um arquivo")


class selecao_de_entradas(caso):
    def test_so_arquivos_regulares_terminados_em_txt(self):
        for nome in ["a.txt", "B.TXT", "c.md", "X.Txt", ".txt", "notas.txt.bak", "notas.text",
                     "notastxt", "d.txt/dentro.txt"]:
            self.escrever("entrada/" + nome, nome.encode())
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        convertidos = {"a.txt", "B.TXT", "X.Txt", ".txt"}
        self.assertEqual(set(os.listdir(self.caminho("saida"))), convertidos)
        for nome in convertidos:
            self.assertEqual(self.ler("saida/" + nome), nome.encode())
        linhas = saida.split(fim_linha())
        self.assertEqual(linhas[-2:], [FECHO, ""])
        self.assertEqual(sorted(linhas[:-2]), sorted(linha_progresso(n)[:-len(fim_linha())]
                                                     for n in convertidos))

    @so_linux("a ordem da listagem vista pelo Python é a do Linux")
    def test_linhas_na_ordem_da_listagem(self):
        nomes = [f"{letra}{i}.txt" for i in range(12) for letra in "qa"]
        for nome in nomes:
            self.escrever("entrada/" + nome, b"x")
        ordem = [n for n in os.listdir(self.caminho("entrada"))]
        codigo, saida, _ = self.rodar()
        self.assertEqual(codigo, 0)
        self.assertEqual(saida, "".join(linha_progresso(n) for n in ordem) + fecho())

    @so_linux()
    def test_links_simbolicos(self):
        self.escrever("fora/alvo.txt", b"do alvo\n")
        os.makedirs(self.caminho("entrada/pasta"))
        os.symlink("../fora/alvo.txt", self.caminho("entrada/e.txt"))
        os.symlink("../fora/sumiu.txt", self.caminho("entrada/quebrado.txt"))
        os.symlink("pasta", self.caminho("entrada/p.txt"))
        os.symlink("ciclo.txt", self.caminho("entrada/ciclo.txt"))
        self.assertEqual(self.rodar(), (0, linha_progresso("e.txt") + fecho(), ""))
        self.assertEqual(os.listdir(self.caminho("saida")), ["e.txt"])
        self.assertFalse(os.path.islink(self.caminho("saida/e.txt")))
        self.assertEqual(self.ler("saida/e.txt"), b"do alvo\r\n")

    @so_linux()
    def test_fifo_e_pulado_sem_ser_aberto(self):
        os.makedirs(self.caminho("entrada"))
        os.mkfifo(self.caminho("entrada/x.txt"))
        self.escrever("entrada/a.txt", b"a")
        # Se o programa abrisse o FIFO, ficaria esperando quem escrevesse nele.
        self.assertEqual(self.rodar(timeout=20), (0, linha_progresso("a.txt") + fecho(), ""))
        self.assertEqual(os.listdir(self.caminho("saida")), ["a.txt"])

    @so_linux("nomes que não são UTF-8 só existem no Linux")
    def test_nome_que_nao_e_utf8_segue_como_bytes(self):
        nome = b"n\xe3o-utf8.txt"
        os.makedirs(self.caminho("entrada"))
        with open(os.path.join(self.caminho("entrada").encode(), nome), "wb") as f:
            f.write(b"texto")
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(os.listdir(self.caminho("saida").encode()), [nome])
        # O arquivo tem o nome byte a byte; a linha, UTF-8 válido, mostra o byte.
        self.assertEqual(saida, linha_progresso("n<E3>o-utf8.txt") + fecho())

    def test_saida_antiga_substituida_e_outras_intocadas(self):
        self.escrever("entrada/a.txt", b"novo")
        self.escrever("saida/a.txt", b"conteudo antigo bem mais longo")
        self.escrever("saida/z.txt", b"sem par na entrada")
        self.assertEqual(self.rodar(), (0, linha_progresso("a.txt") + fecho(), ""))
        self.assertEqual(self.ler("saida/a.txt"), b"novo")
        self.assertEqual(self.ler("saida/z.txt"), b"sem par na entrada")


@so_1252
class bytes_convertidos(caso):
    CASOS = [
        ("vazio", b"", b""),
        ("ola_mundo", b"ol\xc3\xa1\nmundo", b"ol\xe1\r\nmundo"),
        ("cr_lf_e_crlf", b"a\rb\nc\r\nd", b"a\r\nb\r\nc\r\nd"),
        ("cr_cr_lf", b"a\r\r\n", b"a\r\n\r\n"),
        ("cr_no_fim", b"a\r", b"a\r\n"),
        ("lf_cr", b"a\n\rb", b"a\r\n\r\nb"),
        # Não "nul.txt": no Windows esse nome é o dispositivo NUL, não um arquivo.
        ("byte_nulo", b"a\x00b", b"a\x00b"),
        ("euro", b"5 \xe2\x82\xac", b"5 \x80"),
        ("bytes_81_8d_8f_90_9d", b"\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", b"\x81\x8d\x8f\x90\x9d"),
        ("avanco_de_pagina_nao_e_fim_de_linha", b"a\x0cb", b"a\x0cb"),
        ("portugues", "Ação, coração, pão e maçã — “aspas”\n".encode(),
         "Ação, coração, pão e maçã — “aspas”\r\n".encode("cp1252")),
    ]

    def test_tabela(self):
        for nome, entrada, esperado in self.CASOS:
            with self.subTest(nome):
                self.escrever(f"entrada/{nome}.txt", entrada)
        codigo, _, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        for nome, entrada, esperado in self.CASOS:
            with self.subTest(nome):
                self.assertEqual(self.ler(f"saida/{nome}.txt"), esperado)
                self.assertEqual(self.ler(f"entrada/{nome}.txt"), entrada)


@so_1252
class falhas_do_texto(caso):
    # (nome, bytes de entrada, trechos que o diagnóstico deve ter)
    CASOS = [
        ("latin1_entre_letras", b"ol\xe9 mundo", ["UTF-8", "E9", "cortada", "linha 1, coluna 3"]),
        ("cortada_no_fim", b"linha\r\nol\xc3", ["C3", "cortada", "linha 2, coluna 3"]),
        ("byte_que_nao_inicia", b"ab\x80", ["80", "não pode iniciar", "linha 1, coluna 3"]),
        ("sobrelonga", b"\xc0\xaf", ["C0", "não pode iniciar"]),
        ("sobrelonga_tres", b"x\xe0\x80\xaf", ["E0 80 AF", "sobrelonga", "coluna 2"]),
        ("substituto", b"\xed\xa0\x80", ["ED A0 80", "substituto"]),
        ("acima_do_limite", b"\xf4\x90\x80\x80", ["F4 90 80 80", "U+10FFFF"]),
        ("seta", "ação →\n".encode(), ["U+2192 (→)", "linha 1, coluna 6", "1252"]),
        ("a_com_macron", "x\n\nā".encode(), ["U+0101 (ā)", "linha 3, coluna 1", "1252"]),
        ("bom", b"\xef\xbb\xbftexto", ["marca de ordem de bytes", "U+FEFF", "1252"]),
        ("bom_no_meio", b"a\xef\xbb\xbf", ["U+FEFF", "linha 1, coluna 2"]),
        ("naocaractere", b"\xef\xbf\xbf", ["U+FFFF", "1252"]),
    ]

    def test_tabela(self):
        for nome, entrada, trechos in self.CASOS:
            with self.subTest(nome):
                self.setUp()
                self.escrever(f"entrada/{nome}.txt", entrada)
                # Uma saída antiga de mesmo nome fica exatamente como estava,
                # e o diagnóstico a nomeia.
                self.escrever(f"saida/{nome}.txt", b"antiga")
                antes = self.instantaneo()
                codigo, saida, erro = self.rodar()
                self.assertEqual(saida, "")
                linha = self.assert_falhou(codigo, saida, erro, f"{nome}.txt")
                for trecho in trechos + [aviso_de_saida_antiga(em("saida", f"{nome}.txt"))]:
                    self.assertIn(trecho, linha)
                self.assertEqual(self.instantaneo(), antes)
                os.remove(self.caminho(f"saida/{nome}.txt"))
                codigo, saida, erro = self.rodar()
                linha = self.assert_falhou(codigo, saida, erro, f"{nome}.txt")
                self.assertNotIn("saída antiga", linha)
                self.assertFalse(os.path.exists(self.caminho(f"saida/{nome}.txt")),
                                 "uma falha não cria a saída")

    def test_terceiro_invalido_para_a_execucao(self):
        nomes = [f"f{i}.txt" for i in range(6)]
        for nome in nomes:
            self.escrever("entrada/" + nome, nome.encode())
        ordem = [n for n in os.listdir(self.caminho("entrada"))] if not no_windows() else None
        if ordem is None:
            self.skipTest("a ordem da listagem é a do Linux")
        self.escrever("entrada/" + ordem[2], b"\xff")
        codigo, saida, erro = self.rodar(juntar_saidas=True)
        self.assertEqual(codigo, 1)
        esperado = linha_progresso(ordem[0]) + linha_progresso(ordem[1])
        # As linhas dos convertidos saem antes do diagnóstico, também num pipe.
        self.assertTrue(saida.startswith(esperado), saida)
        self.assertIn(ordem[2], saida[len(esperado):])
        self.assertNotIn("Conversão concluída", saida)
        self.assertEqual(sorted(os.listdir(self.caminho("saida"))), sorted(ordem[:2]))


def tamanhos_de_pedaco():
    """O tamanho do pedaço de leitura em cada compilação (a normal e a de
    tamanhos pequenos), tirado de src/tamanhos.hpp."""
    tamanhos = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "tamanhos.hpp")
    with open(tamanhos, encoding="utf-8") as f:
        texto = f.read()
    r = []
    for m in re.finditer(r"pedaco_leitura = ([0-9 *]+);", texto):
        valor = 1
        for fator in m.group(1).split("*"):
            valor *= int(fator)
        r.append(valor)
    assert r, "pedaco_leitura não achado em tamanhos.hpp"
    return r


def convertido_1252(dados):
    """O que o programa grava para uma entrada válida (Python como referência)."""
    texto = dados.decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
    return texto.replace("\n", "\r\n").encode("cp1252")


def posicao_depois(dados):
    """(linha, coluna) do caractere que vem depois de `dados` (UTF-8 válido)."""
    texto = dados.decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
    return texto.count("\n") + 1, len(texto) - (texto.rfind("\n") + 1) + 1


# Os da windows-1252 como o Windows a mapeia: o codec do Python deixa 81 8D
# 8F 90 9D sem caractere, e o Windows os liga a U+0081...
NA_1252 = {ord(bytes([b]).decode("cp1252", errors="ignore") or chr(b)) for b in range(256)}

LIMITE_DE_CARACTERES = 20


def sem_equivalente_esperados(dados):
    """Os caracteres sem equivalente na 1252 de uma entrada (Python como
    referência): [(código, ocorrências, linha, coluna)] dos primeiros
    distintos, na ordem da primeira ocorrência, e (distintos, ocorrências)
    dos que passam do limite."""
    texto = dados.decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
    vistos = {}
    linha, coluna = 1, 1
    for c in texto:
        if c == "\n":
            linha, coluna = linha + 1, 1
            continue
        if ord(c) not in NA_1252:
            vistos.setdefault(c, [0, linha, coluna])[0] += 1
        coluna += 1
    itens = [(f"U+{ord(c):04X}", n, l, k) for c, (n, l, k) in vistos.items()]
    outros = itens[LIMITE_DE_CARACTERES:]
    return itens[:LIMITE_DE_CARACTERES], (len(outros), sum(n for _, n, _, _ in outros))


LINHA_DO_CARACTERE = re.compile(
    r"^  (U\+[0-9A-F]{4,6})[^:\n]*: (\d+) veze?s?, (?:a primeira )?na linha (\d+), coluna (\d+)",
    re.M)
E_MAIS = re.compile(r"^  e mais (\d+) caracteres? diferentes?, (\d+) ocorrências?", re.M)


def caracteres_do_diagnostico(erro):
    """O que o diagnóstico diz de cada caractere, na forma de
    sem_equivalente_esperados."""
    linhas = [(c, int(n), int(l), int(k)) for c, n, l, k in LINHA_DO_CARACTERE.findall(erro)]
    mais = E_MAIS.search(erro)
    return linhas, (int(mais[1]), int(mais[2])) if mais else (0, 0)


def sem_texto_em_volta(erro):
    """O diagnóstico sem as palavras em volta de cada caractere sem
    equivalente, que mudam com o que vem antes dele."""
    return re.sub(r', em "[^\n]*"(?=;|\r?$)', "", erro, flags=re.M)


def prefixo(n, acentos=True):
    """n bytes de texto com CR LF, CR, LF e acentos (ou só ASCII), que acabam
    entre dois caracteres e não num CR."""
    unidade = ("ação" if acentos else "acao").encode() + b"\r\nlinha\rx\n"
    k = n // len(unidade)
    return unidade * k + b"a" * (n - k * len(unidade))


@so_1252
class fronteiras_dos_pedacos(caso):
    """O arquivo é lido em pedaços de tamanho fixo: um caractere, um par CR LF
    ou um erro que cai sobre o fim de uma leitura dá o mesmo resultado que
    longe dela. Cada trecho da tabela é posto de alguns bytes antes a alguns
    bytes depois do fim da primeira e da segunda leitura, nas duas
    compilações (a de tamanhos pequenos alcança as fronteiras com arquivos
    pequenos)."""

    def posicoes(self):
        for tamanho in tamanhos_de_pedaco():
            for fronteira in (tamanho, 2 * tamanho):
                for d in range(-4, 5):
                    yield fronteira + d

    VALIDOS = ["é", "€", "\r\n", "\r\r\n", "\r", "\n\r", "ação\r\n"]

    def test_validos_sobre_a_fronteira(self):
        esperados = {}
        for i, (n, trecho) in enumerate((n, t) for n in self.posicoes() for t in self.VALIDOS):
            dados = prefixo(n) + trecho.encode() + b"fim"
            self.escrever(f"entrada/{i}.txt", dados)
            esperados[f"{i}.txt"] = convertido_1252(dados)
        codigo, _, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        for nome, esperado in esperados.items():
            self.assertEqual(self.ler("saida/" + nome), esperado, nome)

    # A dica de um texto já na página ANSI, que o UTF-8 acentuado do prefixo
    # desmente: depois de um prefixo só ASCII, ela fica.
    DICA_1252 = re.compile("; o arquivo parece já estar na página de código 1252, em que [^;]*; "
                           "senão, " + re.escape(SALVAR_EM_UTF8))

    # (nome, trecho, onde começa o caractere recusado no trecho, o que vem
    # depois dele no arquivo)
    ERROS = [
        ("cortada_de_dois", b"\xc3", 0, b"x fim\n"),
        ("cortada_de_tres", b"\xe2\x82", 0, b"x fim\n"),
        ("cortada_de_quatro", b"\xf0\x9f\x98", 0, b"x fim\n"),
        ("cortada_no_fim_do_arquivo", b"\xe2\x82", 0, b""),
        ("sobrelonga", b"\xe0\x80\xaf", 0, b" fim\n"),
        ("substituto", b"\xed\xa0\x80", 0, b" fim\n"),
        ("acima_de_10ffff", b"\xf4\x90\x80\x80", 0, b" fim\n"),
        ("ja_na_pagina_1252", "ação".encode("cp1252"), 1, b" fim\n"),
        ("sem_equivalente", "→".encode(), 0, b" fim\n"),
        ("sem_equivalente_de_quatro", "😀".encode(), 0, b" fim\n"),
        ("cr_e_sem_equivalente", "\r→".encode(), 1, b" fim\n"),
        ("sem_equivalente_e_cr", "→\r".encode(), 0, b"\n fim\n"),
    ]

    def diagnostico_de(self, dados):
        self.setUp()
        self.escrever("entrada/x.txt", dados)
        self.escrever("saida/x.txt", b"antiga")
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, saida), (1, ""), erro)
        # Nada muda em saida: nem a saída antiga, nem um temporário que sobre.
        self.assertEqual(os.listdir(self.caminho("saida")), ["x.txt"])
        self.assertEqual(self.ler("saida/x.txt"), b"antiga")
        return erro

    def test_erros_sobre_a_fronteira(self):
        for nome, trecho, recusado, depois in self.ERROS:
            # A mesma mensagem de quando o trecho abre o arquivo, com a linha
            # e a coluna contadas do começo do arquivo (na primeira linha e na
            # do caractere sem equivalente), a não ser pelo texto em volta; sem
            # a dica da página ANSI, que não vale depois de UTF-8 acentuado,
            # nem num pedaço anterior.
            referencia = sem_texto_em_volta(self.diagnostico_de(trecho + depois))
            linha, coluna = posicao_depois(trecho[:recusado])
            onde = f"linha {linha}, coluna {coluna}"
            self.assertIn(f"({onde})", referencia, nome)
            com_dica = self.DICA_1252.search(referencia) is not None
            for n in self.posicoes():
                for acentos in (True, False) if com_dica else (True,):
                    with self.subTest(nome, n=n, acentos=acentos):
                        antes = prefixo(n, acentos)
                        linha, coluna = posicao_depois(antes + trecho[:recusado])
                        esperado = referencia.replace(onde, f"linha {linha}, coluna {coluna}")
                        if acentos:
                            esperado = self.DICA_1252.sub("", esperado)
                        self.assertEqual(
                            sem_texto_em_volta(self.diagnostico_de(antes + trecho + depois)),
                            esperado)

    def test_todos_os_caracteres_sobre_as_fronteiras(self):
        # Vários caracteres sem equivalente, juntos e repetidos, do pedaço
        # em que está o primeiro até os seguintes: cada um contado uma vez
        # por ocorrência, com a linha e a coluna da primeira contadas do
        # começo do arquivo, também quando ela abre um pedaço.
        for tamanho in tamanhos_de_pedaco():
            variantes = [
                ("juntos", lambda n: prefixo(n) + "→ā😀←āe\u0301x→\r\n".encode() +
                 prefixo(tamanho + 5) + "😀✓\rā".encode()),
                ("o_primeiro_longe", lambda n: "←".encode() + prefixo(n - 3) + "→ā😀".encode() +
                 prefixo(2 * tamanho) + "✓←".encode()),
            ]
            for nome, montar in variantes:
                for n in self.posicoes():
                    with self.subTest(nome, n=n):
                        dados = montar(n)
                        erro = self.diagnostico_de(dados)
                        self.assertEqual(caracteres_do_diagnostico(erro),
                                         sem_equivalente_esperados(dados))

    def test_texto_decomposto_sobre_as_fronteiras(self):
        # A marca que abre um pedaço é ainda a de um texto decomposto: a letra
        # está no fim do pedaço anterior, seja o da primeira ocorrência, seja
        # um dos seguintes.
        for n in self.posicoes():
            for nome, dados in [
                    ("a_primeira", prefixo(n) + "e\u0301 fim".encode()),
                    ("depois_de_outra", "→".encode() + prefixo(n - 3) + "e\u0301 fim".encode())]:
                with self.subTest(nome, n=n):
                    erro = self.diagnostico_de(dados)
                    marca = [l for l in erro.splitlines() if l.startswith("  U+0301")]
                    self.assertEqual(len(marca), 1, erro)
                    self.assertIn('o texto está decomposto: "e" seguido de U+0301 (◌́) é "é"',
                                  marca[0])

    def test_limite_de_caracteres(self):
        # Passado o limite, os distintos e as ocorrências só contados; a
        # memória não cresce com eles.
        setas = "".join(chr(c) for c in range(0x2190, 0x21BA))
        dados = prefixo(100) + (setas + "\n" + setas[::-1]).encode()
        erro = self.diagnostico_de(dados)
        self.assertEqual(caracteres_do_diagnostico(erro), sem_equivalente_esperados(dados))
        self.assertTrue(erro.rstrip().endswith("  e mais 22 caracteres diferentes, 44 ocorrências"),
                        erro)

    def test_erro_de_utf8_depois_de_um_caractere_sem_equivalente_prevalece(self):
        # O caractere sem equivalente vem num pedaço, o erro de UTF-8 só dois
        # ou três pedaços adiante: o diagnóstico é o do erro de UTF-8.
        for tamanho in tamanhos_de_pedaco():
            with self.subTest(tamanho=tamanho):
                antes = prefixo(10) + "→".encode() + prefixo(2 * tamanho + 7)
                erro = self.diagnostico_de(antes + b"\xff fim\n")
                linha, coluna = posicao_depois(antes)
                self.assertIn(f"o byte FF não pode iniciar uma sequência (linha {linha}, "
                              f"coluna {coluna})", erro)


@so_linux("limita o espaço de endereçamento com setrlimit")
@so_1252
class memoria_constante(caso):
    GIB = 1 << 30

    def test_arquivo_de_2_gib_com_256_mib_de_espaco_de_enderecamento(self):
        livre = shutil.disk_usage(self.pasta).free
        if livre < 5 * self.GIB:
            self.skipTest(f"pede uns 5 GiB livres em {self.pasta}; há {livre >> 20} MiB")
        with open(config.programa, "rb") as f:
            # O executável instrumentado chama o runtime (ligado estática ou
            # dinamicamente) pelos símbolos __asan_.
            if b"__asan_" in f.read():
                self.skipTest("o AddressSanitizer reserva muito mais espaço de endereçamento "
                              "que o limite")
        # Um padrão cujo tamanho não divide o pedaço: caracteres e CR LF caem
        # sobre as fronteiras das leituras ao longo do arquivo.
        padrao = "Ação, coração — “aspas” € ç\r\nlinha simples\nx\r".encode()
        repeticoes = 2 * self.GIB // len(padrao) + 1
        por_escrita = (16 << 20) // len(padrao)
        saida_padrao = convertido_1252(padrao)
        os.makedirs(self.caminho("entrada"))
        with open(self.caminho("entrada/grande.txt"), "wb") as f:
            feitas = 0
            while feitas < repeticoes:
                n = min(por_escrita, repeticoes - feitas)
                f.write(padrao * n)
                feitas += n

        def limitar():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

        # O pico de memória pelo /usr/bin/time: o processo que ele cria e
        # troca pelo programa é pequeno, e não uma cópia deste Python.
        tempo = shutil.which("time", path="/usr/bin")
        if tempo is None:
            self.skipTest("falta /usr/bin/time, que mede o pico de memória")
        with tempfile.NamedTemporaryFile(mode="r") as relato:
            r = garantias.rodar([tempo, "-o", relato.name, "-f", "%M", config.programa],
                                self.pasta, timeout=600, preparar=limitar)
            self.assertEqual(r, (0, linha_progresso("grande.txt") + fecho(), ""))
            pico_kib = int(relato.read().split()[-1])
        self.assertLess(pico_kib, 16 << 10, "pico de memória em KiB")

        esperado = hashlib.sha256()
        feitas = 0
        while feitas < repeticoes:
            n = min(por_escrita, repeticoes - feitas)
            esperado.update(saida_padrao * n)
            feitas += n
        gravado = hashlib.sha256()
        with open(self.caminho("saida/grande.txt"), "rb") as f:
            while parte := f.read(16 << 20):
                gravado.update(parte)
        self.assertEqual(os.path.getsize(self.caminho("saida/grande.txt")),
                         repeticoes * len(saida_padrao))
        self.assertEqual(gravado.hexdigest(), esperado.hexdigest())


@so_linux()
class garantias_de_gravacao(caso):
    def test_link_para_dispositivo_na_saida_e_substituido(self):
        # Nada é gravado através de um link: o link dá lugar a um arquivo.
        self.escrever("entrada/a.txt", b"algum texto\n" * 1000)
        os.makedirs(self.caminho("saida"))
        os.symlink("/dev/full", self.caminho("saida/a.txt"))
        self.assertEqual(self.rodar(), (0, linha_progresso("a.txt") + fecho(), ""))
        self.assertFalse(os.path.islink(self.caminho("saida/a.txt")))
        self.assertEqual(self.ler("saida/a.txt"), b"algum texto\r\n" * 1000)
        self.assertEqual(self.ler("entrada/a.txt"), b"algum texto\n" * 1000)

    def test_pasta_de_saida_e_link_para_a_entrada(self):
        self.escrever("entrada/a.txt", b"linha\n")
        os.symlink("entrada", self.caminho("saida"))
        antes = self.instantaneo()
        codigo, saida, erro = self.rodar()
        linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
        self.assertIn("entrada/a.txt", linha)
        self.assertIn("a entrada não foi alterada", linha)
        self.assertEqual(self.instantaneo(), antes)

    def test_saida_e_link_fisico_da_entrada(self):
        self.escrever("entrada/a.txt", b"linha\n")
        os.makedirs(self.caminho("saida"))
        os.link(self.caminho("entrada/a.txt"), self.caminho("saida/a.txt"))
        codigo, saida, erro = self.rodar()
        self.assert_falhou(codigo, saida, erro, "saida/a.txt")
        self.assertEqual(self.ler("entrada/a.txt"), b"linha\n")

    def test_saida_somente_leitura_como_usuario_comum(self):
        self.escrever("entrada/a.txt", b"novo")
        self.escrever("saida/a.txt", b"antigo")
        os.chmod(self.caminho("saida/a.txt"), 0o444)
        codigo, saida, erro = self.rodar(usuario=self.como_usuario_comum())
        linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
        self.assertIn("o arquivo que já está lá é somente leitura e não é substituído", linha)
        self.assertEqual(self.ler("saida/a.txt"), b"antigo")

    def test_saida_padrao_que_recusa_e_falha(self):
        self.escrever("entrada/a.txt", b"a")
        comando = [config.programa]
        with open("/dev/full", "wb") as cheio:
            r = subprocess.run(comando, cwd=self.pasta, stdout=cheio, stderr=subprocess.PIPE,
                               timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn("saída padrão", r.stderr.decode())

    def test_saida_padrao_fechada_e_falha(self):
        # Como as ferramentas do Unix, e ao contrário do Windows sem console,
        # onde não ter onde escrever é normal (tests/windows/teste_janela.py).
        # O arquivo já convertido fica inteiro, sem a linha que não saiu.
        self.escrever("entrada/a.txt", b"a")
        r = subprocess.run(["sh", "-c", 'exec "$0" >&-', config.programa], cwd=self.pasta,
                           stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn("não foi possível escrever na saída padrão", r.stderr.decode())
        self.assertEqual(self.ler("saida/a.txt"), b"a")


def diagnostico(texto):
    """A linha que o programa escreve na saída de erro."""
    return "utf8_para_ansi: " + texto + fim_linha()


def em(*partes):
    """Um caminho relativo como o programa o escreve."""
    return separador().join(partes)



@so_1252
class dicas_para_entradas_erradas(caso):
    """As entradas erradas mais comuns: a execução falha como sempre, e a mesma
    linha diz ao usuário o que houve e o que fazer."""

    def casos(self):
        e, s = em("entrada", "x.txt"), em("saida", "x.txt")
        return [
            ("utf16_le_com_marca", b"\xff\xfe" + "Olá, mundo\r\n".encode("utf-16-le"),
             f"não foi possível ler {e}: não é UTF-8 válido: o byte FF não pode iniciar uma "
             "sequência (linha 1, coluna 1); o arquivo está em UTF-16 LE (começa com a marca "
             f"FF FE), não em UTF-8: {SALVAR_EM_UTF8}"),
            ("utf16_be_com_marca", b"\xfe\xff" + "Olá".encode("utf-16-be"),
             f"não foi possível ler {e}: não é UTF-8 válido: o byte FE não pode iniciar uma "
             "sequência (linha 1, coluna 1); o arquivo está em UTF-16 BE (começa com a marca "
             f"FE FF), não em UTF-8: {SALVAR_EM_UTF8}"),
            ("utf16_le_sem_marca", "Linha um\nOlá".encode("utf-16-le"),
             f"não foi possível ler {e}: não é UTF-8 válido: a sequência E1 foi cortada antes de "
             "completa (linha 2, coluna 6); o arquivo parece estar em UTF-16 LE sem marca (no "
             "começo, um byte 00 depois de cada letra), não em UTF-8: " + SALVAR_EM_UTF8),
            ("ja_na_pagina_ansi", b"Ol\xe1",
             f"não foi possível ler {e}: não é UTF-8 válido: a sequência E1 foi cortada antes de "
             "completa (linha 1, coluna 3); o arquivo parece já estar na página de código 1252, "
             "em que E1 é \"á\": se está, ele não precisa desta conversão; senão, "
             + SALVAR_EM_UTF8),
            ("bom_utf8", b"\xef\xbb\xbfOl\xc3\xa1",
             f"não foi possível converter {e}: o texto começa com uma marca de ordem de bytes "
             "(BOM, U+FEFF), que não tem equivalente na página de código 1252; nada foi gravado "
             f"em {s}; abra o arquivo num editor de texto e salve-o de novo com a codificação "
             "UTF-8 sem BOM (\"UTF-8\", não \"UTF-8 com BOM\")" + fim_linha() +
             "  U+FEFF, marca de ordem de bytes (BOM) ou espaço sem quebra de largura zero: 1 "
             "vez, na linha 1, coluna 1, em \"<U+FEFF>Olá\""),
            # Um trecho na página ANSI colado depois de UTF-8 acentuado, no mesmo
            # pedaço de leitura ou depois de muitos: o arquivo é UTF-8.
            ("pagina_ansi_depois_de_utf8", "Ação\n".encode() + "lição".encode("cp1252"),
             f"não foi possível ler {e}: não é UTF-8 válido: a sequência E7 foi cortada antes de "
             "completa (linha 2, coluna 3)"),
            ("pagina_ansi_depois_de_muito_utf8",
             "Ação\n".encode() * 100000 + "lição".encode("cp1252"),
             f"não foi possível ler {e}: não é UTF-8 válido: a sequência E7 foi cortada antes de "
             "completa (linha 100001, coluna 3)"),
            # Um "ç" cortado no fim: o arquivo acaba no meio de um caractere.
            ("cortado_no_fim", "Ação\npeda".encode() + b"\xc3",
             f"não foi possível ler {e}: não é UTF-8 válido: a sequência C3 foi cortada antes de "
             f"completa (linha 2, coluna 5); {ARQUIVO_CORTADO}"),
            # Não uma dica, mas a entrada que tem o caractere, e a saída não gravada.
            ("sem_equivalente", "ação\n→".encode(),
             f"não foi possível converter {e}: o caractere U+2192 (→) (linha 2, coluna 1) não "
             f"tem equivalente na página de código 1252; nada foi gravado em {s}" + fim_linha() +
             "  U+2192 (→): 1 vez, na linha 2, coluna 1, em \"→\""),
            # Cada caractere sem equivalente, com a troca que a página tem.
            ("varios_sem_equivalente", "Śiva\nā ā\u200b →".encode(),
             f"não foi possível converter {e}: o caractere U+015A (Ś) (linha 1, coluna 1) não "
             f"tem equivalente na página de código 1252; nada foi gravado em {s}" + fim_linha() +
             "  U+015A (Ś): 1 vez, na linha 1, coluna 1, em \"Śiva\"; troca possível: \"S\"" +
             fim_linha() + "  U+0101 (ā): 2 vezes, a primeira na linha 2, coluna 1, em "
             "\"ā ā<U+200B> →\"; troca possível: \"a\"" + fim_linha() +
             "  U+200B, espaço de largura zero: 1 vez, na linha 2, coluna 4, em "
             "\"ā ā<U+200B> →\"" + fim_linha() +
             "  U+2192 (→): 1 vez, na linha 2, coluna 6, em \"ā ā<U+200B> →\""),
        ]

    def test_tabela(self):
        # Sem saída antiga, e com uma, que fica como estava e é nomeada.
        antiga = em("saida", "x.txt")
        for nome, entrada, esperado in self.casos():
            for com_antiga in (False, True):
                with self.subTest(nome, com_antiga=com_antiga):
                    self.setUp()
                    self.escrever("entrada/x.txt", entrada)
                    os.makedirs(self.caminho("saida"))
                    if com_antiga:
                        self.escrever("saida/x.txt", b"antiga")
                    antes = self.instantaneo()
                    mensagem = com_aviso_de_saida_antiga(esperado, antiga) if com_antiga \
                        else esperado
                    self.assertEqual(self.rodar(), (1, "", diagnostico(mensagem)))
                    self.assertEqual(self.instantaneo(), antes)


@so_linux("ciclos de links, FIFOs, limites de tamanho e descritores do Linux")
class motivos_em_portugues(caso):
    """Motivos que chegavam em inglês, provocados de verdade. O texto não
    depende do idioma do ambiente: o mesmo com LANG=C e com pt_BR.UTF-8."""

    def rodar_em(self, idioma, preparar_processo=None):
        ambiente = {**os.environ, "LANG": idioma, "LC_ALL": idioma}
        codigo, _, erro = garantias.rodar([config.programa], self.pasta, ambiente=ambiente,
                                          preparar=preparar_processo)
        return codigo, erro

    @staticmethod
    def limitar_tamanho():
        import resource
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))

    @staticmethod
    def fechar_saida_padrao():
        os.close(1)

    def casos(self):
        def arquivo_a():
            self.escrever("entrada/a.txt", b"texto\n" * 1000)
        return [
            ("ciclo_de_links_na_entrada", lambda: os.symlink("entrada", self.caminho("entrada")),
             None, "não foi possível preparar a pasta entrada: links demais em sequência (um "
                   "ciclo de links?)"),
            ("ciclo_de_links_na_saida",
             lambda: (arquivo_a(), os.symlink("saida", self.caminho("saida"))), None,
             "não foi possível preparar a pasta saida: links demais em sequência (um ciclo de "
             "links?)"),
            ("entrada_e_link_sem_destino", lambda: os.symlink("sumiu", self.caminho("entrada")),
             None, "não foi possível preparar a pasta entrada: já existe algo com esse nome que "
                   "não é uma pasta (um link sem destino, por exemplo)"),
            # Um ciclo de links ou um FIFO no caminho de saída de um arquivo já
            # não são falhas: dão lugar à saída nova (tests/falhas.py).
            ("arquivo_maior_que_o_permitido", arquivo_a, self.limitar_tamanho,
             "não foi possível gravar saida/a.txt: o arquivo passaria do tamanho máximo "
             "permitido"),
            ("saida_padrao_fechada", arquivo_a, self.fechar_saida_padrao,
             "não foi possível escrever na saída padrão: ela não está aberta"),
        ]

    def test_tabela(self):
        for nome, montar, preparar_processo, esperado in self.casos():
            with self.subTest(nome):
                self.setUp()
                montar()
                erros = set()
                for idioma in ("C", "pt_BR.UTF-8"):
                    codigo, erro = self.rodar_em(idioma, preparar_processo)
                    self.assertEqual(codigo, 1, erro)
                    erros.add(erro)
                self.assertEqual(len(erros), 1, erros)
                # A escrita interrompida acrescenta o que ficou; o motivo vem antes.
                erro = erros.pop()
                self.assertEqual(erro.count("\n"), 1, erro)
                self.assertTrue(erro.startswith("utf8_para_ansi: " + esperado), erro)


@so_linux("nomes com controles e bytes que não são UTF-8 só existem no Linux")
class nomes_mostrados_com_seguranca(caso):
    """Um arquivo é sempre uma linha, nada num nome age sobre o terminal e a
    saída é sempre UTF-8 válido; os arquivos guardam os nomes byte a byte."""

    NOMES = [
        (b"a\x1b[31mvermelho\x1b[0m.txt", "a<U+001B>[31mvermelho<U+001B>[0m.txt"),
        (b"titulo\x1b]0;outro\x07.txt", "titulo<U+001B>]0;outro<U+0007>.txt"),
        (b"linha\nquebrada.txt", "linha<U+000A>quebrada.txt"),
        (b"volta\rao_inicio.txt", "volta<U+000D>ao_inicio.txt"),
        (b"del\x7f_e_c1\xc2\x9b.txt", "del<U+007F>_e_c1<U+009B>.txt"),
        ("invertido\u202etxt.exe.txt".encode(), "invertido<U+202E>txt.exe.txt"),
        ("largura\u200bzero.txt".encode(), "largura<U+200B>zero.txt"),
        (b"n\xe3o_utf8.txt", "n<E3>o_utf8.txt"),
        (b"menor<que.txt", "menor<U+003C>que.txt"),
        ("acentuação comum.txt".encode(), "acentuação comum.txt"),
    ]

    def test_linhas_de_progresso(self):
        entrada = self.caminho("entrada").encode()
        os.makedirs(entrada)
        for nome, _ in self.NOMES:
            with open(os.path.join(entrada, nome), "wb") as f:
                f.write(b"texto\n")
        r = subprocess.run([config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        saida = r.stdout.decode("utf-8")  # estrito: a saída é UTF-8 válido
        self.assertNotIn("\x1b", saida)
        self.assertEqual(sorted(saida.splitlines(keepends=True)),
                         sorted([linha_progresso(m) for _, m in self.NOMES] + [fecho()]))
        saidas = os.listdir(self.caminho("saida").encode())
        self.assertEqual(sorted(saidas), sorted(n for n, _ in self.NOMES))
        for nome, _ in self.NOMES:
            with open(os.path.join(self.caminho("saida").encode(), nome), "rb") as f:
                self.assertEqual(f.read(), b"texto\r\n")

    def test_diagnostico(self):
        os.makedirs(self.caminho("entrada"))
        nome = b"limpa\x1b[2J\x1b[H\n.txt"
        with open(os.path.join(self.caminho("entrada").encode(), nome), "wb") as f:
            f.write(b"\x80")
        r = subprocess.run([config.programa], cwd=self.pasta, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertEqual(r.stderr.decode("utf-8"), diagnostico(
            "não foi possível ler entrada/limpa<U+001B>[2J<U+001B>[H<U+000A>.txt: não é UTF-8 "
            "válido: o byte 80 não pode iniciar uma sequência (linha 1, coluna 1)"))


@so_linux()
class entradas_que_nao_sao_candidatas(caso):
    """Só os nomes terminados em .txt são examinados, e uma entrada que não leva
    a lugar algum é pulada como um link sem destino: nenhuma delas encerra a
    execução."""

    def test_link_para_pasta_sem_permissao_ao_lado_de_um_txt(self):
        self.escrever("entrada/a.txt", b"a\n")
        self.escrever("fechada/x.md", b"x")
        os.makedirs(self.caminho("saida"))
        os.symlink("../fechada/x.md", self.caminho("entrada/notas.md"))
        usuario = self.como_usuario_comum()
        os.chmod(self.caminho("fechada"), 0o000)
        self.assertEqual(self.rodar(usuario=usuario), (0, linha_progresso("a.txt") + fecho(), ""))
        self.assertEqual(self.ler("saida/a.txt"), b"a\r\n")

    def test_links_que_nao_levam_a_lugar_algum(self):
        self.escrever("entrada/a.txt", b"a\n")
        os.symlink("x" * 300, self.caminho("entrada/nome_longo_demais.txt"))
        os.symlink("a.txt/dentro", self.caminho("entrada/atraves_de_um_arquivo.txt"))
        self.assertEqual(self.rodar(), (0, linha_progresso("a.txt") + fecho(), ""))
        self.assertEqual(os.listdir(self.caminho("saida")), ["a.txt"])


@so_linux()
class causa_dita_como_aconteceu(caso):
    def test_entrada_que_e_link_para_a_saida(self):
        # Não é a pasta de saída que leva à de entrada: é a entrada que lê,
        # por um link, o arquivo de saída de mesmo nome.
        self.escrever("saida/a.txt", b"antiga\n")
        os.makedirs(self.caminho("entrada"))
        os.symlink("../saida/a.txt", self.caminho("entrada/a.txt"))
        antes = self.instantaneo()
        codigo, saida, erro = self.rodar()
        linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
        self.assertIn(": é o próprio arquivo de entrada", linha)
        self.assertIn("nada foi gravado e a entrada não foi alterada", linha)
        self.assertNotIn("pasta de saída", linha)
        self.assertEqual(self.instantaneo(), antes)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--programa", required=True)
    p.add_argument("--executor")
    p.add_argument("--pagina", type=int, default=1252)
    args, resto = p.parse_known_args()
    config.programa = os.path.abspath(args.programa)
    config.executor = args.executor
    config.pagina = args.pagina
    unittest.main(argv=[sys.argv[0], *resto], verbosity=2)


if __name__ == "__main__":
    main()
