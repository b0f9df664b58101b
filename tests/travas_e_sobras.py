#!/usr/bin/env python3
"""Os temporários de ponta a ponta quando o sistema de arquivos recusa o que
o programa pede em volta deles: a trava (um sistema de arquivos em espaço de
usuário sem travas, alguns compartilhamentos de rede), o exame logo depois
da criação, e a remoção depois de uma falha.

O strace provoca cada recusa exatamente na chamada ao sistema em questão: a
posição dela entre as chamadas de mesmo nome vem de uma execução rastreada
antes, numa cópia da pasta de trabalho, com as mesmas injeções até ali.

Os dois caminhos do temporário passam por cada caso: o anônimo (O_TMPFILE),
que só ganha nome para substituir uma saída antiga, e o nomeado desde a
criação, o de um sistema de arquivos sem O_TMPFILE (a abertura com O_TMPFILE
recusada com EOPNOTSUPP).

Uso: travas_e_sobras.py --programa CAMINHO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, saidas_conferidas  # noqa: E402
from garantias import PREFIXO_TEMPORARIO, limpar  # noqa: E402

RASTREADAS = "openat,flock,newfstatat,fstat,statx,unlink,unlinkat"
EXAMES = ("newfstatat", "fstat", "statx")
MOTIVO_EIO = "erro de entrada/saída (o dispositivo falhou)"

# Os dois caminhos do temporário: (nome, se a abertura com O_TMPFILE é
# recusada).
CAMINHOS = [("anonimo", False), ("nomeado", True)]


def chamada(linha):
    """O nome da chamada de uma linha do strace (sem -f: sem o número do
    processo)."""
    return linha.partition("(")[0]


def posicao(linhas, i):
    """A posição (a partir de 1) da chamada da linha i entre as de mesmo
    nome: o `when=` do strace."""
    nome = chamada(linhas[i])
    return sum(1 for linha in linhas[:i + 1] if chamada(linha) == nome)


def criacao_do_temporario(linha):
    return chamada(linha) == "openat" and (
        "O_TMPFILE" in linha or (PREFIXO_TEMPORARIO in linha and "O_EXCL" in linha))


class temporarios_sob_recusas(saidas_conferidas):
    """Cada recusa do sistema em volta de um temporário: a execução segue sem
    o que foi recusado, ou falha pelo motivo real; nenhum temporário fica
    para trás, a não ser o que o sistema não deixa remover, e esse o
    diagnóstico nomeia."""

    def setUp(self):
        super().setUp()
        self.exigir_strace()

    def recomecar(self):
        """Um caso novo da tabela, numa pasta de trabalho vazia."""
        limpar(self.pasta)
        os.makedirs(self.pasta)

    def strace(self, pasta, injecoes, log="/dev/null"):
        comando = ["strace", "-o", log, "-e", "trace=" + RASTREADAS]
        for i in injecoes:
            comando += ["-e", "inject=" + i]
        return subprocess.run(comando + [pp.config.programa], cwd=pasta,
                              env=ambiente_sob_strace(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def rastrear(self, injecoes):
        """As chamadas de uma execução com `injecoes`, numa cópia da pasta de
        trabalho (a própria fica como estava)."""
        copia = tempfile.mkdtemp(prefix="rastro_")
        self.addCleanup(shutil.rmtree, copia)
        pasta = os.path.join(copia, "trabalho")
        shutil.copytree(self.pasta, pasta, symlinks=True)
        log = os.path.join(copia, "log")
        self.strace(pasta, injecoes, log)
        with open(log) as f:
            return f.read().splitlines()

    def sem_o_tmpfile(self, nomeado):
        """A injeção que recusa a abertura com O_TMPFILE, no caminho
        nomeado."""
        if not nomeado:
            return []
        linhas = self.rastrear([])
        i = next(i for i, linha in enumerate(linhas) if "O_TMPFILE" in linha)
        return [f"openat:error=EOPNOTSUPP:when={posicao(linhas, i)}"]

    def exame_depois_da_criacao(self, nomeado):
        """As injeções que recusam com EIO o exame do temporário logo depois
        de criado e travado."""
        injecoes = self.sem_o_tmpfile(nomeado)
        linhas = self.rastrear(injecoes)
        criado = max(i for i, linha in enumerate(linhas)
                     if criacao_do_temporario(linha) and "= -1" not in linha)
        trava = next(i for i in range(criado, len(linhas)) if chamada(linhas[i]) == "flock")
        exame = next(i for i in range(trava, len(linhas)) if chamada(linhas[i]) in EXAMES)
        return injecoes + [f"{chamada(linhas[exame])}:error=EIO:when={posicao(linhas, exame)}"]

    def rodar_com(self, injecoes):
        def rodar():
            r = self.strace(self.pasta, injecoes)
            return r.returncode, r.stdout.decode(), r.stderr.decode()
        return self.rodar_conferindo(rodar)

    def test_trava_recusada_converte_sem_deixar_nada(self):
        # (caminho do temporário, com uma saída antiga, recusa da trava);
        # sem saída antiga, o anônimo nem pede a trava.
        casos = [(caminho, nomeado, antiga, erro)
                 for caminho, nomeado in CAMINHOS
                 for antiga in ([True] if not nomeado else [False, True])
                 for erro in ("ENOLCK", "EOPNOTSUPP", "EINVAL")]
        for caminho, nomeado, antiga, erro in casos:
            with self.subTest(caminho=caminho, saida_antiga=antiga, erro=erro):
                self.recomecar()
                self.escrever("entrada/a.txt", b"texto novo\n")
                self.escrever("entrada/b.txt", b"b\n")
                if antiga:
                    self.escrever("saida/a.txt", b"antiga\r\n")
                injecoes = self.sem_o_tmpfile(nomeado) + [f"flock:error={erro}"]
                # Repetidas: nenhuma deixa nada que a seguinte acumule.
                for vez in range(3):
                    codigo, saida, erro_padrao, _ = self.rodar_com(injecoes)
                    self.assertEqual((codigo, erro_padrao), (0, ""), f"execução {vez + 1}")
                    self.assertEqual(sorted(saida.splitlines(True)),
                                     sorted([pp.linha_progresso("a.txt"),
                                             pp.linha_progresso("b.txt"), pp.fecho()]))
                    self.assertEqual(self.ler("saida/a.txt"), b"texto novo\r\n")
                    self.assertEqual(self.sobras(), [], f"execução {vez + 1}")

    def test_sobra_num_sistema_sem_travas_nao_e_removida(self):
        # Sem a trava, o temporário de uma execução viva não se distingue do
        # de uma morta: nenhum é tomado por sobra, e a conversão segue.
        sobra = PREFIXO_TEMPORARIO + "1-0123456789abcdef.tmp"
        self.escrever("entrada/a.txt", b"texto\n")
        self.escrever("saida/" + sobra, b"de outra execu\xc3\xa7\xc3\xa3o\n")
        codigo, saida, erro, _ = self.rodar_com(["flock:error=ENOLCK"])
        self.assertEqual((codigo, erro), (0, ""))
        self.assertEqual(saida, pp.linha_progresso("a.txt") + pp.fecho())
        self.assertEqual(self.sobras(), [sobra])
        self.assertEqual(self.ler("saida/" + sobra), b"de outra execu\xc3\xa7\xc3\xa3o\n")

    def test_exame_recusado_logo_depois_da_criacao(self):
        for caminho, nomeado in CAMINHOS:
            with self.subTest(caminho=caminho):
                self.recomecar()
                self.escrever("entrada/a.txt", b"texto\n")
                # O anônimo só é examinado ao ganhar nome, para substituir.
                self.escrever("saida/a.txt", b"antiga\r\n")
                codigo, saida, erro, _ = self.rodar_com(self.exame_depois_da_criacao(nomeado))
                linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
                self.assertEqual(
                    linha, f"utf8_para_ansi: não foi possível gravar saida/a.txt: {MOTIVO_EIO}"
                    + pp.aviso_de_saida_antiga("saida/a.txt"))
                self.assertEqual(self.ler("saida/a.txt"), b"antiga\r\n")
                self.assertEqual(self.sobras(), [])

    def test_temporario_que_nao_se_remove_e_nomeado(self):
        # Uma pasta no caminho da saída: a falha é da substituição, não do
        # temporário, que já tem nome quando ela acontece.
        for caminho, nomeado in CAMINHOS:
            with self.subTest(caminho=caminho):
                self.recomecar()
                self.escrever("entrada/a.txt", b"texto\n")
                os.makedirs(self.caminho("saida", "a.txt"))
                # A primeira remoção é a da sonda da pasta de saída, que sai.
                injecoes = self.sem_o_tmpfile(nomeado) + ["unlink,unlinkat:error=EIO:when=2+"]
                codigo, saida, erro, _ = self.rodar_com(injecoes)
                linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
                sobras = self.sobras()
                self.assertEqual(len(sobras), 1, linha)
                self.assertRegex(
                    linha, "^utf8_para_ansi: não foi possível gravar saida/a.txt: [^;]+"
                    + re.escape(f"; o arquivo temporário saida/{sobras[0]} não pôde ser "
                                f"removido: {MOTIVO_EIO}") + "$")
                self.assertTrue(os.path.isdir(self.caminho("saida", "a.txt")))

    def test_sonda_que_nao_se_remove_e_nomeada(self):
        # A sonda que diz se a pasta de saída é a de entrada é um temporário
        # como os outros: se não sai, a execução para e a nomeia.
        self.recomecar()
        self.escrever("entrada/a.txt", b"texto\n")
        codigo, saida, erro, _ = self.rodar_com(["unlink,unlinkat:error=EIO"])
        linha = self.assert_falhou(codigo, saida, erro, "saida/a.txt")
        sobras = self.sobras()
        self.assertEqual(len(sobras), 1, linha)
        self.assertEqual(
            linha, f"utf8_para_ansi: não foi possível gravar saida/a.txt: {MOTIVO_EIO}; não foi "
            f"possível remover o arquivo temporário saida/{sobras[0]}, incompleto (apague-o), "
            "e saida/a.txt ficou como estava")
        self.assertFalse(os.path.exists(self.caminho("saida", "a.txt")))


if __name__ == "__main__":
    pp.main()
