#!/usr/bin/env python3
"""O .exe fora de um shell, como quem usa Windows o encontra, sob o Wine.

- Duplo clique: o Explorer dá ao programa um console só dele, que fecha com
  ele. O lançador de teste (lancador.cpp) o inicia assim, com CREATE_NEW_CONSOLE,
  num servidor X virtual (Xvfb); o teste lê o texto da janela, guarda uma
  captura dela, digita com o xdotool e confere que só o Enter a fecha.
- Nunca espera quando um shell está no console (um Prompt de Comando) ou
  quando um fluxo padrão está redirecionado.
- Sem console e sem handles padrão (DETACHED_PROCESS, como um lançador ou uma
  tarefa agendada o iniciam): converte tudo, e o estado de saída diz o resultado.
- A versão e o manifesto lidos de volta do .exe: a versão pela mesma API com
  que as Propriedades do Explorer a leem, o manifesto pelo wrestool.

Uso: teste_janela.py (--programa utf8_para_ansi.exe | --pacote ZIP)
                     --lancador lancador_teste.exe --artefatos PASTA
As capturas de tela vão para PASTA (na pasta de build).
"""
import argparse
import os
import re
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teste_windows  # noqa: E402
from teste_windows import FECHO, caso, progresso, wine  # noqa: E402

PEDIDO = "Tecle Enter para fechar esta janela."

# Quanto tempo a janela deve continuar aberta sem que ninguém tecle nada: bem
# mais que os 230 ms que ela vivia quando o programa não esperava.
ESPERA = 4

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

config = argparse.Namespace(lancador=None, artefatos=None)


def versao_do_projeto():
    with open(os.path.join(RAIZ, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(utf8_para_ansi VERSION ([0-9.]+)", f.read()).group(1)


def caminho_windows(caminho):
    """O caminho do Linux como o Wine o vê (o disco Z: é a raiz)."""
    return "Z:" + os.path.abspath(caminho).replace("/", "\\")


class tela_virtual:
    """Um servidor X só desta execução da suíte, onde o Wine abre as janelas."""

    processo = None
    display = None

    @classmethod
    def iniciar(cls):
        leitura, escrita = os.pipe()
        cls.processo = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escrita), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[escrita], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(escrita)
        with os.fdopen(leitura) as f:
            numero = f.readline().strip()
        if not numero:
            sys.exit("o Xvfb não partiu")
        cls.display = ":" + numero

    @classmethod
    def encerrar(cls):
        if cls.processo is not None:
            cls.processo.terminate()
            cls.processo.wait(timeout=30)


def lancador(*args, **kw):
    return subprocess.run(["wine", config.lancador, *args], env=wine.ambiente,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120, check=True,
                          **kw).stdout.decode("utf-8").splitlines()


class janela_propria(caso):
    """Um console novo, só do programa: o que um duplo clique no .exe dá."""

    def abrir(self, *redirecoes, limite_ms=90000, comando=None):
        """Inicia o programa num console novo; devolve o lançador e o pid."""
        comando = comando or caminho_windows(teste_windows.config.programa)
        p = subprocess.Popen(["wine", config.lancador, "janela", str(limite_ms), *redirecoes, "--",
                              comando], cwd=self.pasta, env=wine.ambiente,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        primeira = p.stdout.readline().decode("utf-8")
        pid = primeira.split()[1] if primeira.startswith("pid ") else None

        def fechar():
            # Um teste que falhou não deixa a janela esperando para sempre.
            if pid is not None and p.poll() is None:
                subprocess.run(["wine", "taskkill", "/f", "/pid", pid], env=wine.ambiente,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                p.wait(timeout=60)
            p.stdout.close()

        self.addCleanup(fechar)
        self.assertIsNotNone(pid, primeira)
        return p, pid

    def fim(self, p, limite=60):
        """A última linha do lançador: "estado N", ou "esgotado"."""
        return p.communicate(timeout=limite)[0].decode("utf-8").strip()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=wine.ambiente, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30).stdout.decode().split()

    def janela_x(self):
        """A janela X do console: o Wine lhe dá por título o caminho do .exe."""
        limite = time.monotonic() + 30
        while time.monotonic() < limite:
            janelas = self.xdotool("search", "--name", r"utf8_para_ansi\.exe$")
            if janelas:
                return janelas[-1]
            time.sleep(0.2)
        self.fail("nenhuma janela do programa no servidor X")

    def test_duplo_clique_espera_o_enter(self):
        # (caso, arquivos, estado, as linhas escritas antes do pedido)
        casos = [
            ("conversao", {"ação.txt": "olá\n"}, 0,
             [progresso("ação.txt").rstrip(), FECHO]),
            ("diagnostico", {"seta.txt": "a → b"}, 1,
             ["utf8_para_ansi: não foi possível converter entrada\\seta.txt: o caractere U+2192 "
              "(→) (linha 1, coluna 3) não tem equivalente na página de código 1252; nada foi "
              "gravado em saida\\seta.txt", "  U+2192 (→): 1 vez, na linha 1, coluna 3, em \"a → b\""]),
        ]
        for nome, arquivos, estado, linhas in casos:
            with self.subTest(nome):
                self.setUp()
                for arquivo, texto in arquivos.items():
                    self.escrever("entrada/" + arquivo, texto.encode())
                p, pid = self.abrir()
                time.sleep(ESPERA)
                self.assertIsNone(p.poll(), "a janela fechou sem esperar")
                tela = lancador("tela", pid)
                # Uma linha mais larga que a janela ocupa várias fileiras, e o
                # espaço em que uma fileira termina não se distingue do fundo:
                # o texto é comparado sem os espaços.
                self.assertEqual("".join(tela[:-1]).replace(" ", ""),
                                 "".join(linhas).replace(" ", ""), tela)
                self.assertEqual(tela[-1], PEDIDO)
                xid = self.janela_x()
                subprocess.run(["import", "-display", wine.ambiente["DISPLAY"], "-window", xid,
                                os.path.join(config.artefatos, f"janela_{nome}.png")],
                               check=True, timeout=60)
                # Mais do que uma leitura do console traz, e nada fecha a janela
                # até o Enter.
                self.xdotool("windowfocus", "--sync", xid)
                self.xdotool("type", "--delay", "5", "x" * 100)
                time.sleep(1)
                self.assertIsNone(p.poll(), "a janela fechou antes do Enter")
                self.xdotool("key", "Return")
                self.assertEqual(self.fim(p), f"estado {estado}")
                if estado == 0:
                    self.assertEqual(self.ler("saida/ação.txt"), b"ol\xe1\r\n")

    def test_nunca_espera_com_shell_redirecionamento_ou_sem_ninguem_diante(self):
        # (caso, opções do lançador, por meio do Prompt de Comando)
        casos = [
            ("prompt_de_comando", [], True),
            ("entrada_de_nul", ["entrada=NUL"], False),
            ("saida_num_arquivo", ["saida=saida.log"], False),
            ("erro_num_arquivo", ["erro=erro.log"], False),
            # Um serviço, ou uma tarefa agendada sem usuário conectado: um
            # console só do programa, numa estação de janelas que ninguém vê.
            ("estacao_invisivel", ["estacao=servico"], False),
        ]
        for nome, redirecoes, por_cmd in casos:
            with self.subTest(nome):
                self.setUp()
                self.escrever("entrada/a.txt", "olá".encode())
                comando = caminho_windows(teste_windows.config.programa)
                p, _ = self.abrir(*redirecoes, limite_ms=30000,
                                  comando=f'cmd /c "{comando}"' if por_cmd else None)
                self.assertEqual(self.fim(p), "estado 0")
                self.assertEqual(self.ler("saida/a.txt"), b"ol\xe1")
                if "saida=saida.log" in redirecoes:
                    self.assertEqual(self.ler("saida.log").decode("utf-8"),
                                     progresso("a.txt") + FECHO + "\r\n")


class sem_console(caso):
    """DETACHED_PROCESS e os três handles padrão nulos: nenhum lugar onde
    escrever, e isso não é uma falha."""

    def test_converte_tudo_e_o_estado_diz_o_resultado(self):
        # (caso, arquivos, estado, saídas esperadas)
        casos = [
            ("tudo_converte", {"a.txt": "a", "b.txt": "ã\n", "c.txt": "c"}, 0,
             {"a.txt": b"a", "b.txt": b"\xe3\r\n", "c.txt": b"c"}),
            ("pasta_vazia", {}, 0, {}),
            ("caractere_sem_equivalente", {"seta.txt": "→"}, 1, {}),
        ]
        for nome, arquivos, estado, saidas in casos:
            with self.subTest(nome):
                self.setUp()
                for arquivo, texto in arquivos.items():
                    self.escrever("entrada/" + arquivo, texto.encode())
                linhas = lancador("destacado", "60000", "--",
                                  caminho_windows(teste_windows.config.programa), cwd=self.pasta)
                self.assertEqual(linhas[-1], f"estado {estado}")
                self.assertEqual({n: self.ler("saida/" + n) for n in os.listdir(self.caminho("saida"))},
                                 saidas)


# As versões do Windows que o manifesto declara.
SISTEMAS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 e 11",
}

NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}


class recursos(unittest.TestCase):
    def test_versao_como_as_propriedades_a_mostram(self):
        versao = versao_do_projeto()
        partes = (versao.split(".") + ["0"] * 4)[:4]
        linhas = lancador("versao", caminho_windows(teste_windows.config.programa))
        self.assertEqual(linhas[:2], [f"fixa {'.'.join(partes)}",
                                      "traducao \\StringFileInfo\\041604b0\\"])
        textos = dict(l.split("=", 1) for l in linhas[2:])
        copyright_ = textos.pop("LegalCopyright", "")
        self.assertRegex(copyright_, r"^Copyright © \d{4} os autores do utf8_para_ansi$")
        self.assertEqual(textos, {
            "ProductName": "utf8_para_ansi",
            "FileDescription":
                "Converte arquivos de texto UTF-8 para a página de código ANSI do Windows",
            "ProductVersion": versao,
            "FileVersion": ".".join(partes),
            "OriginalFilename": "utf8_para_ansi.exe",
        })

    def test_manifesto(self):
        programa = teste_windows.config.programa
        lista = subprocess.run(["wrestool", "-l", "--type=24", programa], stdout=subprocess.PIPE,
                               check=True, timeout=60).stdout.decode().splitlines()
        # Um só manifesto, o de número 1, que o Windows lê ao iniciar um .exe.
        self.assertEqual([re.search(r"--name=(\S+)", l).group(1) for l in lista], ["1"], lista)
        texto = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", programa],
                               stdout=subprocess.PIPE, check=True, timeout=60).stdout
        raiz = ET.fromstring(texto)
        self.assertEqual((raiz.tag, raiz.get("manifestVersion")), (f"{{{NS['v1']}}}assembly", "1.0"))
        identidade = raiz.find("v1:assemblyIdentity", NS)
        partes = (versao_do_projeto().split(".") + ["0"] * 4)[:4]
        self.assertEqual((identidade.get("name"), identidade.get("version"),
                          identidade.get("processorArchitecture")),
                         ("utf8_para_ansi", ".".join(partes), "amd64"))
        self.assertEqual(
            {s.get("Id") for s in raiz.findall("compat:compatibility/compat:application/"
                                               "compat:supportedOS", NS)}, set(SISTEMAS))
        longos = raiz.findall("v3:application/v3:windowsSettings/ws2016:longPathAware", NS)
        self.assertEqual([e.text for e in longos], ["true"])
        nivel = raiz.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                          "v3:requestedExecutionLevel", NS)
        self.assertEqual(nivel.get("level"), "asInvoker")
        # A página de código é a do sistema: nenhuma fixada no manifesto.
        self.assertEqual([e.tag for e in raiz.iter() if e.tag.endswith("}activeCodePage")], [])


def main():
    p = argparse.ArgumentParser()
    qual = p.add_mutually_exclusive_group(required=True)
    qual.add_argument("--programa")
    qual.add_argument("--pacote")
    p.add_argument("--lancador", required=True)
    p.add_argument("--artefatos", required=True)
    args, resto = p.parse_known_args()
    config.lancador = os.path.abspath(args.lancador)
    config.artefatos = os.path.abspath(args.artefatos)
    os.makedirs(config.artefatos, exist_ok=True)
    try:
        tela_virtual.iniciar()
        wine.preparar()
        # O prefixo nasce sem servidor X; os processos que o Wine deixou de pé
        # (a área de trabalho entre eles) partem de novo já com ele.
        wine.ambiente["DISPLAY"] = tela_virtual.display
        subprocess.run(["wineserver", "-k"], env=wine.ambiente, timeout=60)
        subprocess.run(["wineserver", "-w"], env=wine.ambiente, timeout=60)
        subprocess.run(["wineserver", "-p"], env=wine.ambiente, check=True, timeout=60)
        if args.pacote:
            teste_windows.config.programa = teste_windows.abrir_pacote(args.pacote)
        else:
            teste_windows.config.programa = os.path.abspath(args.programa)
        programa = unittest.main(argv=[sys.argv[0], *resto], verbosity=2, exit=False)
    finally:
        wine.encerrar()
        tela_virtual.encerrar()
    sys.exit(0 if programa.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
