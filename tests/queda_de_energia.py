#!/usr/bin/env python3
"""Uma queda de energia em qualquer instante, de ponta a ponta: a pasta de
saída é um ext4 num dispositivo de loop, e o que o dispositivo tem num
instante é a cópia do arquivo da imagem, lida direto, sem passar pelo que o
núcleo ainda guarda na memória. Cada cópia é reparada pelo diário
(e2fsck), como o próximo boot faria, e lida sem montar (debugfs).

Os instantes: logo depois de a execução terminar com 0 (toda saída já está
no dispositivo) e, numa execução morta pelo strace numa chamada (um nome, um
descarregamento), três segundos depois, o tempo em que o núcleo já gravou o
diário dos nomes e pode ainda não ter gravado os dados. Em cada cópia, cada
saída está ausente (se era nova), com o conteúdo antigo inteiro ou com a
conversão nova inteira; nunca vazia, nem cheia de zeros, nem pela metade.

Uso: queda_de_energia.py --programa CAMINHO
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ponta_a_ponta as pp  # noqa: E402
from garantias import convertido  # noqa: E402

# Quantas saídas novas e quantas antigas a substituir, e o tamanho de cada
# uma: bem mais que um bloco, menos que o que o núcleo grava por conta
# própria em três segundos.
NOVAS = 5
ANTIGAS = 5
LINHAS = 4000


def texto(nome):
    return b"".join(b"%s linha %05d: o texto de uma entrada\n" % (nome.encode(), i)
                    for i in range(LINHAS))


class queda_de_energia(pp.caso):
    """As saídas de uma execução numa pasta de saída ext4, copiada do
    dispositivo em instantes escolhidos."""

    def setUp(self):
        super().setUp()
        if pp.no_windows():
            self.skipTest("dispositivo de loop e ext4 do Linux")
        if os.geteuid() != 0:
            self.skipTest("montar um ext4 pede root")
        for programa in ("mkfs.ext4", "e2fsck", "debugfs", "losetup", "mount", "strace"):
            if shutil.which(programa) is None:
                self.skipTest(f"{programa} ausente (pacotes e2fsprogs, mount, strace)")
        self.imagens = tempfile.mkdtemp(prefix="ext4_")
        self.addCleanup(shutil.rmtree, self.imagens)
        self.imagem = os.path.join(self.imagens, "imagem")
        with open(self.imagem, "wb") as f:
            f.truncate(48 << 20)
        subprocess.run(["mkfs.ext4", "-q", "-F", self.imagem], capture_output=True, check=True)
        r = subprocess.run(["losetup", "-f", "--show", self.imagem], capture_output=True)
        if r.returncode != 0:
            self.skipTest("sem dispositivo de loop: " + r.stderr.decode().strip())
        dispositivo = r.stdout.decode().strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", dispositivo])
        os.makedirs(self.caminho("saida"))
        r = subprocess.run(["mount", "-o", "commit=1", dispositivo, self.caminho("saida")],
                           capture_output=True)
        if r.returncode != 0:
            self.skipTest("não foi possível montar o ext4: " + r.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", self.caminho("saida")])
        shutil.rmtree(self.caminho("saida", "lost+found"))

        # As entradas, e as saídas antigas já no dispositivo antes da execução.
        self.novas = {f"nova{i}.txt": convertido(texto(f"nova{i}")) for i in range(NOVAS)}
        self.antigas = {}
        self.substitutas = {}
        for i in range(ANTIGAS):
            nome = f"antiga{i}.txt"
            self.antigas[nome] = b"o que a saida tinha antes\r\n" * (LINHAS // 2)
            self.substitutas[nome] = convertido(texto(f"antiga{i}"))
            self.escrever("saida/" + nome, self.antigas[nome])
        for nome, dados in {**self.novas, **self.substitutas}.items():
            self.escrever("entrada/" + nome, dados.replace(b"\r\n", b"\n"))
        os.sync()

    def copiar_dispositivo(self, rotulo):
        """O que o dispositivo tem agora, reparado pelo diário e lido sem
        montar: nome → bytes, só os arquivos que não são temporários."""
        copia = os.path.join(self.imagens, rotulo)
        subprocess.run(["cp", "--sparse=never", self.imagem, copia], check=True)
        r = subprocess.run(["e2fsck", "-fy", copia], capture_output=True)
        self.assertLess(r.returncode, 4, f"{rotulo}: {r.stdout.decode()}")
        lidos = os.path.join(self.imagens, rotulo + "_lidos")
        os.makedirs(lidos)
        subprocess.run(["debugfs", "-R", f"rdump / {lidos}", copia], capture_output=True,
                       check=True)
        raiz = os.path.join(lidos, os.listdir(lidos)[0]) if len(os.listdir(lidos)) == 1 else lidos
        arquivos = {}
        for nome in os.listdir(raiz):
            if nome.startswith(".") or not nome.endswith(".txt"):
                continue
            with open(os.path.join(raiz, nome), "rb") as f:
                arquivos[nome] = f.read()
        os.remove(copia)
        shutil.rmtree(lidos)
        return arquivos

    def conferir_copia(self, rotulo, arquivos, todas_novas):
        for nome, nova in {**self.novas, **self.substitutas}.items():
            aceitos = {"nova inteira": nova}
            if nome in self.antigas:
                aceitos["antiga inteira"] = self.antigas[nome]
            with self.subTest(instante=rotulo, saida=nome):
                if nome not in arquivos:
                    self.assertFalse(todas_novas, "ausente depois da mensagem de fecho")
                    self.assertNotIn(nome, self.antigas, "a saída antiga sumiu")
                    continue
                dados = arquivos[nome]
                achado = [k for k, v in aceitos.items() if v == dados]
                self.assertTrue(achado, f"{len(dados)} bytes, {dados.count(0)} zeros: "
                                "nem a antiga inteira nem a nova inteira")
                if todas_novas:
                    self.assertEqual(achado, ["nova inteira"])

    def test_depois_do_fecho_todas_as_saidas_estao_no_dispositivo(self):
        codigo, saida, erro = self.rodar()
        self.assertEqual((codigo, erro), (0, ""))
        self.assertTrue(saida.endswith(pp.fecho()))
        self.conferir_copia("fecho", self.copiar_dispositivo("fecho"), todas_novas=True)

    def test_morta_no_meio_cada_saida_antiga_nova_ou_ausente(self):
        # O processo morre ao entrar na chamada; três segundos depois, o
        # núcleo já gravou no diário o que a execução deixou.
        # Morta só ao sair, a execução já escreveu a mensagem de fecho: todas
        # as saídas novas.
        instantes = [("linkat", 2), ("linkat", 4), ("rename", 1), ("rename", 3),
                     ("fdatasync", 3), ("fdatasync", 7), ("exit_group", 1)]
        for chamada, vez in instantes:
            depois_do_fecho = chamada == "exit_group"
            rotulo = f"{chamada}_{vez}"
            with self.subTest(instante=rotulo):
                self.restaurar_saida()
                subprocess.run(
                    ["strace", "-f", "-o", "/dev/null", "-e",
                     f"inject={chamada}:signal=SIGKILL:when={vez}", pp.config.programa],
                    cwd=self.pasta, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                time.sleep(3)
                self.conferir_copia(rotulo, self.copiar_dispositivo(rotulo),
                                    todas_novas=depois_do_fecho)

    def restaurar_saida(self):
        """A pasta de saída de antes da execução: só as saídas antigas, no
        dispositivo."""
        saida = self.caminho("saida")
        for nome in os.listdir(saida):
            os.remove(os.path.join(saida, nome))
        for nome, dados in self.antigas.items():
            self.escrever("saida/" + nome, dados)
        os.sync()


if __name__ == "__main__":
    pp.main()
