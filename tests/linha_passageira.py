#!/usr/bin/env python3
"""A linha passageira de um arquivo longo, num terminal de verdade: um tmux,
cuja tela o teste lê enquanto o programa converte e depois que ele acaba.
Durante a conversão, o nome do arquivo e a porcentagem lida, numa linha só,
reescrita no lugar; no fim, a tela é exatamente a de uma execução sem ela (as
linhas da mesma execução redirecionada), também depois de um Ctrl-C e de uma
falha; redirecionada, a saída não ganha um byte.

O arquivo longo é lento de ler: o strace atrasa cada leitura dele (só as
chamadas sobre esse caminho contam), como num pendrive ou numa pasta da
rede. Sob o Wine (--executor wine), o .exe lê pelas mesmas chamadas, feitas
pelo Wine no processo do programa, e escreve no console do Wine, que o tmux
mostra.

Uso: linha_passageira.py --programa CAMINHO [--executor wine] [--pagina N]
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from falhas_saidas import ambiente_sob_strace, saidas_conferidas  # noqa: E402

# Quantos pedaços tem o arquivo longo, e o atraso de cada leitura dele: uns
# quatro segundos de conversão, mais que o segundo depois do qual a linha
# aparece, em qualquer compilação.
PEDACOS = 160
ATRASO_US = 25_000

MARCA = "[fim da execução"
PASSAGEIRA = re.compile(r"Convertendo: (.*) \((\d+)%\)$")


class linha_passageira(pp.caso):
    """O programa no tmux, sobre uma entrada lenta de ler."""

    def setUp(self):
        super().setUp()
        saidas_conferidas.exigir_strace(self)
        if shutil.which("tmux") is None:
            self.skipTest("tmux ausente")
        self.ambiente = {**ambiente_sob_strace(), "TERM": "xterm"}

    def programa(self):
        comando = [pp.config.programa]
        if pp.config.executor:
            comando = [*pp.config.executor.split(), *comando]
        return comando

    def pedaco_de_leitura(self):
        """O tamanho de cada leitura desta compilação (256 KiB, ou 150 bytes
        nas de tamanhos pequenos), visto pelo strace num arquivo maior que
        ele: a leitura pede o pedaço inteiro, ou o que falta do tamanho
        examinado na abertura."""
        entrada = self.escrever("entrada/sonda.txt", b"x" * (1 << 20))
        log = self.caminho("sonda.log")
        subprocess.run(["strace", "-f", "-o", log, "-P", entrada, "-e", "trace=read",
                        *self.programa()], cwd=self.pasta, env=self.ambiente,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=True)
        with open(log) as f:
            pedidos = [int(m.group(1)) for m in re.finditer(r"read\(\d+, .*, (\d+)\) = ", f.read())]
        for caminho in (entrada, log):
            os.remove(caminho)
        shutil.rmtree(self.caminho("saida"))
        self.assertTrue(pedidos, "o strace não viu as leituras da entrada")
        return max(pedidos)

    def escrever_longo(self, nome, fim=b""):
        """Um arquivo de PEDACOS pedaços de leitura (zeros, que são texto
        ASCII), terminado por `fim`."""
        tamanho = PEDACOS * self.pedaco_de_leitura()
        caminho = self.escrever("entrada/" + nome, b"")
        os.truncate(caminho, tamanho)
        with open(caminho, "ab") as f:
            f.write(fim)
        return caminho

    def linhas_redirecionadas(self):
        """As linhas da execução com as duas saídas num pipe, que é o que a
        tela deve ter no fim; a pasta de saída volta a não existir."""
        _, texto, _ = self.rodar(juntar_saidas=True, timeout=300)
        shutil.rmtree(self.caminho("saida"), ignore_errors=True)
        return texto.splitlines()

    def iniciar(self, lento, colunas=200):
        """O programa numa sessão nova do tmux, com as leituras de `lento`
        atrasadas; depois dele, a marca com o estado de saída. Um Ctrl-C
        encerra o programa, não o shell que espera por ele."""
        roteiro = self.escrever("rodar.sh", " ".join([
            "trap : INT;", "strace", "-f", "-o", "/dev/null", "-P", shlex.quote(lento),
            "-e", "trace=read", "-e", f"inject=read:delay_exit={ATRASO_US}",
            *map(shlex.quote, self.programa()), "</dev/null;",
            f"echo \"{MARCA} $?]\";", "exec", "sleep", "300\n"]).encode())
        # Um servidor do tmux por execução, cada um no seu soquete.
        self.execucoes = getattr(self, "execucoes", 0) + 1
        self.soquete = self.caminho(f"tmux{self.execucoes}.sock")
        subprocess.run(["tmux", "-u", "-S", self.soquete, "-f", "/dev/null", "new-session", "-d",
                        "-x", str(colunas), "-y", "30", "-c", self.pasta, f"bash {roteiro}"],
                       env=self.ambiente, check=True, timeout=30)
        self.addCleanup(subprocess.run, ["tmux", "-S", self.soquete, "kill-server"],
                        env=self.ambiente, stderr=subprocess.DEVNULL, timeout=30)

    def tela(self):
        """As linhas da tela, sem as vazias, com as que a tela quebrou juntas.
        As queixas do próprio strace (sob o Wine, um Ctrl-C às vezes lhe
        arranca uma) não são do programa, e ficam de fora."""
        r = subprocess.run(["tmux", "-u", "-S", self.soquete, "capture-pane", "-p", "-J"],
                           env=self.ambiente, stdout=subprocess.PIPE, check=True, timeout=30)
        return [l.rstrip() for l in r.stdout.decode("utf-8").splitlines()
                if l.strip() and not l.startswith("strace: ")]

    def assert_tela(self, tela, linhas):
        """A tela tem exatamente as `linhas`. O console do Wine quebra uma
        linha mais larga que ele com um fim de linha de verdade, que o tmux
        não junta: ali, o texto corrido da tela, sem os espaços, é o das
        linhas."""
        if pp.no_windows():
            def corrido(l):
                return "".join(l).replace(" ", "")
            self.assertEqual(corrido(tela), corrido(linhas), tela)
        else:
            self.assertEqual(tela, linhas)

    def passageiras(self):
        """Olha a tela até o fim da execução; devolve as linhas passageiras
        vistas (o número da linha da tela, o nome e a porcentagem) e a tela
        do fim."""
        vistas = []
        limite = time.monotonic() + 300
        while time.monotonic() < limite:
            tela = self.tela()
            if any(MARCA in l for l in tela):
                return vistas, tela
            for i, linha in enumerate(tela):
                if m := PASSAGEIRA.search(linha):
                    vistas.append((i, m.group(1), int(m.group(2))))
            time.sleep(0.1)
        self.fail(f"a execução não acabou: {self.tela()}")

    def esperar_passageira(self):
        limite = time.monotonic() + 120
        while time.monotonic() < limite:
            for linha in self.tela():
                if PASSAGEIRA.search(linha):
                    return
            time.sleep(0.05)
        self.fail(f"a linha passageira não apareceu: {self.tela()}")

    def test_nome_e_porcentagem_reescritos_no_lugar_e_nada_no_fim(self):
        longo = self.escrever_longo("relatório de março.txt")
        self.escrever("entrada/curto.txt", "olá\n".encode())
        esperadas = self.linhas_redirecionadas()
        self.iniciar(longo)
        vistas, tela = self.passageiras()
        self.assertTrue(vistas, "a linha passageira não apareceu")
        self.assertEqual({nome for _, nome, _ in vistas}, {"relatório de março.txt"})
        # Sempre a mesma linha da tela: reescrita no lugar, depois da linha
        # do arquivo convertido antes.
        self.assertEqual({i for i, _, _ in vistas}, {esperadas.index(pp.linha_progresso(
            "curto.txt").rstrip("\r\n")) + 1})
        porcentagens = [p for _, _, p in vistas]
        self.assertEqual(porcentagens, sorted(porcentagens))
        self.assertGreater(len(set(porcentagens)), 1, porcentagens)
        self.assertTrue(all(0 <= p <= 100 for p in porcentagens), porcentagens)
        self.assert_tela(tela, [*esperadas, f"{MARCA} 0]"])

    def test_numa_linha_so_de_qualquer_largura(self):
        casos = [
            # (o caso, as colunas da tela, o nome, se ele aparece cortado)
            ("nome maior que a tela, cortado", 40,
             "um nome de arquivo bem mais comprido que a tela inteira.txt", True),
            # No Windows, mais larga que uma escrita dos espaços que a apagam.
            ("linha mais larga que os espaços de uma escrita", 200, "n" * 170 + ".txt", False),
        ]
        for caso, colunas, nome, cortado in casos:
            with self.subTest(caso):
                shutil.rmtree(self.caminho("entrada"), ignore_errors=True)
                longo = self.escrever_longo(nome)
                esperadas = self.linhas_redirecionadas()
                self.iniciar(longo, colunas=colunas)
                vistas, tela = self.passageiras()
                self.assertTrue(vistas, "a linha passageira não apareceu")
                for _, mostrado, _ in vistas:
                    if cortado:
                        self.assertTrue(mostrado.endswith("…"), mostrado)
                        self.assertTrue(nome.startswith(mostrado[:-1]), mostrado)
                    else:
                        self.assertEqual(mostrado, nome)
                # Uma linha passageira quebrada, ou apagada só em parte,
                # deixaria um pedaço dela na tela.
                self.assert_tela(tela, [*esperadas, f"{MARCA} 0]"])

    def test_ctrl_c_nao_deixa_a_linha_na_tela(self):
        longo = self.escrever_longo("longo.txt")
        self.escrever("saida/longo.txt", b"antiga\r\n")
        self.iniciar(longo)
        self.esperar_passageira()
        subprocess.run(["tmux", "-S", self.soquete, "send-keys", "C-c"], env=self.ambiente,
                       check=True, timeout=30)
        _, tela = self.passageiras()
        # Só a marca, no começo da linha: nem a linha passageira nem o ^C
        # que o terminal ecoou depois dela.
        self.assertEqual(len(tela), 1, tela)
        self.assertRegex(tela[0], rf"^{re.escape(MARCA)} \d+\]$")
        self.assertEqual(self.ler("saida/longo.txt"), b"antiga\r\n")
        self.assertEqual(self.sobras(), [])

    def test_diagnostico_de_uma_falha_numa_linha_limpa(self):
        longo = self.escrever_longo("longo.txt", fim=b"\xff")
        esperadas = self.linhas_redirecionadas()
        self.assertTrue(esperadas[0].startswith("utf8_para_ansi: "), esperadas)
        self.iniciar(longo)
        vistas, tela = self.passageiras()
        self.assertTrue(vistas, "a linha passageira não apareceu")
        self.assert_tela(tela, [*esperadas, f"{MARCA} 1]"])

    def test_redirecionada_a_saida_nao_ganha_um_byte(self):
        longo = self.escrever_longo("longo.txt")
        # Lenta como no terminal, com a saída padrão num arquivo e a de erro
        # num pipe.
        with open(self.caminho("saida.bin"), "wb") as saida:
            r = subprocess.run(["strace", "-f", "-o", "/dev/null", "-P", longo, "-e", "trace=read",
                                "-e", f"inject=read:delay_exit={ATRASO_US}", *self.programa()],
                               cwd=self.pasta, env=self.ambiente, stdin=subprocess.DEVNULL,
                               stdout=saida, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(self.ler("saida.bin"),
                         (self.progresso("longo.txt") + self.fecho()).encode())


if __name__ == "__main__":
    pp.main()
