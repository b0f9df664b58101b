#!/usr/bin/env python3
"""Mede o conversor lado a lado com um piso e com as ferramentas que um usuário
usaria no lugar dele, e imprime a tabela de razões, memória e vazão.

Um só comando, de um clone novo: compila em Release (build/bench/compilacao),
gera o corpus (build/bench/corpus, sempre o mesmo) e mede processos inteiros
com hyperfine, em rodadas: cada rodada roda uma vez cada comando de um caso,
um depois do outro, e a razão conversor ÷ outro de cada meta é a mediana das
razões das rodadas. Assim um pico de carga da máquina pesa sobre uma rodada, e
não sobre um comando inteiro. Antes de cada execução a pasta "saida" do caso é
apagada e o disco sincronizado: todos criam os seus arquivos do zero, sem
herdar a gravação em disco da execução anterior.

O pico de memória vem de /usr/bin/time (o maior conjunto residente do processo
ou, num pipe, do maior processo dele), numa execução à parte de cada comando,
que também confere que todos gravaram os mesmos bytes que o conversor.

As micromedições (bench/micromedicoes.cpp) dão a vazão em memória de cada
passo com cada implementação dos laços em blocos que o processador tem
(portátil, SSE2, AVX2, AVX-512), e a escolhida na partida. Com o compilador
cruzado e o Wine, o .exe do Windows é medido sob o Wine, com a página 1252,
contra uma cópia Win32 do arquivo inteiro (copia_win32.cpp), também sob o
Wine.

A tabela sai na saída padrão e em build/bench/tabela.md.
"""

import argparse
import datetime
import hashlib
import json
import os
import pathlib
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

RAIZ = pathlib.Path(__file__).resolve().parent.parent
OBRA = RAIZ / "build" / "bench"
CORPUS = OBRA / "corpus"
MIB = 1 << 20


def rodar(comando: list[str], **opcoes) -> subprocess.CompletedProcess:
    return subprocess.run(comando, check=True, **opcoes)


def compilar() -> tuple[pathlib.Path, pathlib.Path]:
    pasta = OBRA / "compilacao"
    print("== compilando (Release)", file=sys.stderr)
    rodar(
        ["cmake", "-S", str(RAIZ), "-B", str(pasta), "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_TESTING=OFF", "-DUTF8_PARA_ANSI_MEDICAO=ON"],
        stdout=subprocess.DEVNULL,
    )
    rodar(["cmake", "--build", str(pasta), "-j", "2", "--target", "utf8_para_ansi", "piso"],
          stdout=subprocess.DEVNULL)
    return pasta / "utf8_para_ansi", pasta / "bench" / "piso"


NOMES_IMPLEMENTACOES = {"portatil": "portátil", "sse2": "SSE2", "avx2": "AVX2", "avx512": "AVX-512"}


def micromedir() -> dict[str, dict[str, float]] | None:
    """GB/s de entrada de cada passo/corpus com cada implementação (a melhor de 3)."""
    pasta = OBRA / "compilacao"
    r = subprocess.run(["cmake", "--build", str(pasta), "-j", "2", "--target", "micromedicoes"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        print("   micromedições não compiladas (falta libbenchmark-dev?)", file=sys.stderr)
        return None
    saida = subprocess.run([str(pasta / "bench" / "micromedicoes"), "--benchmark_format=json",
                            "--benchmark_repetitions=3", "--benchmark_min_time=0.2"],
                           check=True, capture_output=True, text=True).stdout
    vazoes: dict[str, dict[str, float]] = {}
    for b in json.loads(saida)["benchmarks"]:
        if b.get("run_type") != "iteration" or b["run_name"].count("/") != 2:
            continue
        passo, implementacao, corpus = b["run_name"].split("/")
        chave = f"{passo}/{corpus}"
        gbs = b["bytes_per_second"] / 1e9
        vazoes.setdefault(chave, {})
        vazoes[chave][implementacao] = max(gbs, vazoes[chave].get(implementacao, 0.0))
    return vazoes


def compilar_windows() -> tuple[pathlib.Path, pathlib.Path] | None:
    faltam = [p for p in ("x86_64-w64-mingw32-g++-posix", "wine", "wineserver") if not shutil.which(p)]
    if faltam:
        print(f"   sem {', '.join(faltam)}: o .exe não é medido", file=sys.stderr)
        return None
    pasta = OBRA / "windows"
    rodar(["cmake", "-S", str(RAIZ), "-B", str(pasta),
           f"-DCMAKE_TOOLCHAIN_FILE={RAIZ / 'cmake' / 'mingw-w64-x86_64.cmake'}",
           "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DUTF8_PARA_ANSI_MEDICAO=ON"],
          stdout=subprocess.DEVNULL)
    rodar(["cmake", "--build", str(pasta), "-j", "2", "--target", "utf8_para_ansi", "copia_win32"],
          stdout=subprocess.DEVNULL)
    return pasta / "utf8_para_ansi.exe", pasta / "bench" / "copia_win32.exe"


def ambiente_wine() -> dict[str, str]:
    """Um prefixo do Wine em build/bench/wine, com a página ANSI 1252 e um servidor de pé."""
    ambiente = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "WINE"))}
    ambiente.pop("DISPLAY", None)
    ambiente.update({"WINEPREFIX": str(OBRA / "wine"), "WINEDEBUG": "-all", "LANG": "pt_BR.UTF-8",
                     "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"})
    (OBRA / "wine").mkdir(exist_ok=True)
    rodar(["wineserver", "-p"], env=ambiente)
    rodar(["wine", "wineboot", "-i"], env=ambiente, stdin=subprocess.DEVNULL,
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return ambiente


def sob_wine(ambiente: dict[str, str], programa: pathlib.Path) -> str:
    variaveis = " ".join(f"{k}={shlex.quote(ambiente[k])}" for k in
                         ("WINEPREFIX", "WINEDEBUG", "LANG", "WINEDLLOVERRIDES"))
    return f"env -u DISPLAY {variaveis} wine {shlex.quote(str(programa))} > /dev/null"


class comando:
    def __init__(self, nome: str, caso: str, linha: str, manter_saida: bool = False):
        self.nome = nome
        self.caso = caso  # a pasta de trabalho, dentro do corpus
        self.linha = linha  # roda no sh, com a pasta do caso como diretório atual
        # Roda sobre as saídas da execução anterior, em vez de numa pasta
        # `saida` nova.
        self.manter_saida = manter_saida

    @property
    def pasta(self) -> pathlib.Path:
        return CORPUS / self.caso

    def no_sh(self) -> str:
        return f"cd {shlex.quote(str(self.pasta))} && {self.linha}"

    def preparo(self) -> str:
        if self.manter_saida:
            return (f"cd {shlex.quote(str(self.pasta))} && "
                    f"{{ test -d saida || {self.linha} > /dev/null; }} && sync")
        return f"rm -rf {shlex.quote(str(self.pasta / 'saida'))} && sync"


def comandos(conversor: pathlib.Path, piso: pathlib.Path) -> dict[str, list[comando]]:
    python = shlex.quote(sys.executable)
    script = shlex.quote(str(RAIZ / "bench" / "conversor_python.py"))
    conv = shlex.quote(str(conversor))
    pis = shlex.quote(str(piso))
    iconv = "iconv -f UTF-8 -t CP1252 entrada/{0} > saida/{0}"
    uconv = "uconv --callback stop -f utf-8 -t windows-1252 entrada/{0} | unix2dos > saida/{0}"
    prepara_saida = "mkdir -p saida && "
    return {
        "grande": [
            comando("conversor", "grande", conv),
            comando("piso", "grande", pis),
            comando("iconv", "grande", prepara_saida + iconv.format("grande.txt")),
            comando("uconv | unix2dos", "grande", prepara_saida + uconv.format("grande.txt")),
        ],
        "pequenos": [
            comando("conversor", "pequenos", conv),
            comando("piso", "pequenos", pis),
            comando("Python", "pequenos", f"{python} {script}"),
        ],
        # Os mesmos 20 000 arquivos de novo, cada saída já na pasta: o
        # conversor substitui cada uma por inteiro, o piso a trunca e regrava.
        "existentes": [
            comando("conversor", "pequenos", conv, manter_saida=True),
            comando("piso", "pequenos", pis, manter_saida=True),
        ],
        "denso": [
            comando("conversor", "denso", conv),
            comando("piso", "denso", pis),
            comando("iconv", "denso", prepara_saida + iconv.format("denso.txt")),
        ],
    }


def cronometrar(lista: list[comando], rodadas: int) -> dict[str, list[float]]:
    """Os tempos de cada comando, um por rodada."""
    tempos: dict[str, list[float]] = {c.nome: [] for c in lista}
    for rodada in range(rodadas):
        with tempfile.NamedTemporaryFile(suffix=".json") as arquivo:
            argumentos = ["hyperfine", "--runs", "1", "--style", "none", "--export-json", arquivo.name]
            for c in lista:
                argumentos += ["--prepare", c.preparo()]
            argumentos += [c.no_sh() for c in lista]
            rodar(argumentos, stdout=subprocess.DEVNULL)
            resultados = json.load(open(arquivo.name))["results"]
        for c, r in zip(lista, resultados):
            tempos[c.nome].append(r["times"][0])
        resumo = ", ".join(f"{c.nome} {tempos[c.nome][-1]:.3f} s" for c in lista)
        print(f"   rodada {rodada + 1}/{rodadas}: {resumo}", file=sys.stderr)
    return tempos


def cronometrar_seguidos(lista: list[comando], execucoes: int) -> dict[str, list[float]]:
    """Os tempos de cada comando, rodado `execucoes` vezes seguidas."""
    with tempfile.NamedTemporaryFile(suffix=".json") as arquivo:
        argumentos = ["hyperfine", "--warmup", "1", "--runs", str(execucoes), "--style", "none",
                      "--export-json", arquivo.name]
        for c in lista:
            argumentos += ["--prepare", c.preparo()]
        argumentos += [c.no_sh() for c in lista]
        rodar(argumentos, stdout=subprocess.DEVNULL)
        resultados = json.load(open(arquivo.name))["results"]
    tempos = {c.nome: r["times"] for c, r in zip(lista, resultados)}
    resumo = ", ".join(f"{nome} {statistics.median(t):.3f} s" for nome, t in tempos.items())
    print(f"   {resumo}", file=sys.stderr)
    return tempos


def resumo_saida(pasta: pathlib.Path) -> str:
    h = hashlib.sha256()
    for arquivo in sorted(pasta.iterdir()):
        h.update(arquivo.name.encode())
        with open(arquivo, "rb") as f:
            while bloco := f.read(16 * MIB):
                h.update(bloco)
    return h.hexdigest()


def pico_memoria(c: comando) -> tuple[float, str]:
    """O pico de memória em MiB e o resumo dos bytes gravados."""
    rodar(["sh", "-c", c.preparo()])
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as relato:
        rodar(["/usr/bin/time", "-o", relato.name, "-f", "%M", "sh", "-c", c.no_sh()],
              stdout=subprocess.DEVNULL)
        kib = int(relato.read().split()[-1])
    return kib / 1024, resumo_saida(c.pasta / "saida")


def maior_arquivo(caso: str) -> int:
    return max(f.stat().st_size for f in (CORPUS / caso / "entrada").iterdir())


def total_entrada(caso: str) -> int:
    return sum(f.stat().st_size for f in (CORPUS / caso / "entrada").iterdir())


def linha_maquina() -> str:
    modelo = "?"
    for linha in open("/proc/cpuinfo"):
        if linha.startswith("model name"):
            modelo = linha.split(":", 1)[1].strip()
            break
    memoria = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / (1 << 30)
    thp = pathlib.Path("/sys/kernel/mm/transparent_hugepage/enabled").read_text().strip()
    carga = os.getloadavg()[0]
    return (f"{modelo}, {os.cpu_count()} núcleos, {memoria:.1f} GiB, Linux {platform.release()} "
            f"{platform.machine()}, páginas enormes: {thp}; carga média ao começar: {carga:.2f}")


def celula(texto: str) -> str:
    return texto.replace("|", "\\|")


def mediana_razoes(a: list[float], b: list[float]) -> float:
    return statistics.median(x / y for x, y in zip(a, b))


def main() -> None:
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--rodadas", type=int, default=7, help="rodadas de cada caso (7)")
    opcoes = argumentos.parse_args()

    inicio = datetime.datetime.now(datetime.timezone.utc)
    maquina = linha_maquina()
    conversor, piso = compilar()
    print("== gerando o corpus", file=sys.stderr)
    rodar([sys.executable, str(RAIZ / "bench" / "gerar_corpus.py"), str(CORPUS)],
          stdout=subprocess.DEVNULL)

    print("== micromedições", file=sys.stderr)
    vazoes = micromedir()

    casos = comandos(conversor, piso)
    tempos: dict[str, dict[str, list[float]]] = {}
    for caso, lista in casos.items():
        print(f"== {caso}: {opcoes.rodadas} rodadas", file=sys.stderr)
        tempos[caso] = cronometrar(lista, opcoes.rodadas)

    print("== Windows sob o Wine, página 1252", file=sys.stderr)
    windows = compilar_windows()
    ambiente = None
    if windows is not None:
        ambiente = ambiente_wine()
        exe, copia = windows
        casos_windows = [comando("conversor (Windows, Wine)", "grande", sob_wine(ambiente, exe)),
                         comando("cópia Win32 (Wine)", "grande", sob_wine(ambiente, copia))]
        tempos["windows"] = cronometrar(casos_windows, opcoes.rodadas)

    print(f"== custo linear: {opcoes.rodadas} execuções seguidas de cada tamanho", file=sys.stderr)
    conv = casos["grande"][0].linha
    linear = [comando("conversor, 256 MiB", "grande", conv), comando("conversor, 512 MiB", "dobro", conv)]
    tempos["linear"] = cronometrar_seguidos(linear, opcoes.rodadas)
    casos_memoria = dict(casos)
    casos_memoria["linear"] = linear[1:]

    print("== pico de memória e conferência das saídas", file=sys.stderr)
    memoria: dict[tuple[str, str], float] = {}
    iguais: dict[tuple[str, str], str] = {}
    extras = {"grande": [comando("Python", "grande", casos["pequenos"][2].linha)],
              "denso": [comando("Python", "denso", casos["pequenos"][2].linha)]}
    for caso, lista in casos_memoria.items():
        referencia = None
        for c in lista + extras.get(caso, []):
            pico, resumo = pico_memoria(c)
            memoria[(caso, c.nome)] = pico
            if c.nome == "conversor":
                referencia = resumo
                iguais[(caso, c.nome)] = "—"
            elif caso == "linear" or c.caso != caso or c.nome == "piso" or (
                    caso == "denso" and c.nome == "iconv"):
                iguais[(caso, c.nome)] = "—"  # outra entrada, só cópia, ou sem CR LF
            else:
                iguais[(caso, c.nome)] = "sim" if resumo == referencia else "NÃO"
    memoria[("dobro", "conversor")] = memoria[("linear", "conversor, 512 MiB")]
    if windows is not None:
        _, resumo = pico_memoria(casos_windows[0])
        _, linux = pico_memoria(casos["grande"][0])
        iguais[("windows", "conversor")] = "sim" if resumo == linux else "NÃO"
        rodar(["wineserver", "-k"], env=ambiente)

    tabela = montar_tabela(inicio, maquina, opcoes.rodadas, casos, tempos, memoria, iguais, vazoes)
    (OBRA / "tabela.md").write_text(tabela)
    print(tabela)


def montar_tabela(inicio, maquina, rodadas, casos, tempos, memoria, iguais, vazoes) -> str:
    linhas = [
        f"Medição de {inicio:%Y-%m-%d %H:%M} UTC, {rodadas} rodadas.",
        "",
        f"Máquina: {maquina}.",
        "",
    ]
    titulos = {
        "grande": "Um arquivo de 256 MiB, CR LF",
        "pequenos": "20 000 arquivos de 200 B a 4 KiB, LF ou CR LF",
        "existentes": "Os mesmos 20 000 arquivos, com as saídas da execução anterior na pasta",
        "denso": "Um arquivo de 64 MiB denso em caracteres de dois e três bytes",
    }
    for caso, lista in casos.items():
        conv = tempos[caso]["conversor"]
        linhas += [f"### {titulos[caso]}", "",
                   "| comando | mediana (s) | MiB/s | conversor ÷ comando | pico de memória (MiB) | mesmos bytes |",
                   "|---|---:|---:|---:|---:|:---:|"]
        for c in lista:
            t = statistics.median(tempos[caso][c.nome])
            volume = total_entrada(c.caso) / MIB
            razao = "—" if c.nome.startswith("conversor") else f"{mediana_razoes(conv, tempos[caso][c.nome]):.2f}"
            linhas.append(f"| {celula(c.nome)} | {t:.3f} | {volume / t:.0f} | {razao} | "
                          f"{memoria[(caso, c.nome)]:.1f} | {iguais[(caso, c.nome)]} |")
        if caso == "grande":
            t512 = statistics.median(tempos["linear"]["conversor, 512 MiB"])
            linhas.append(f"| conversor, 512 MiB (execuções seguidas) | {t512:.3f} | "
                          f"{total_entrada('dobro') / MIB / t512:.0f} | — | "
                          f"{memoria[('linear', 'conversor, 512 MiB')]:.1f} | — |")
        if (caso, "Python") in memoria and all(c.nome != "Python" for c in lista):
            linhas.append(f"| Python (uma execução, só memória) | | | | "
                          f"{memoria[(caso, 'Python')]:.1f} | {iguais[(caso, 'Python')]} |")
        linhas.append("")

    def meta(descricao: str, medido: float, limite: float, formato: str = "{:.2f}") -> str:
        cumprida = "cumprida" if medido <= limite else "**não cumprida**"
        return f"| {celula(descricao)} | {formato.format(medido)} | ≤ {formato.format(limite)} | {cumprida} |"

    g, p = tempos["grande"], tempos["pequenos"]
    linhas += ["### Metas", "", "| meta | medido | limite | |", "|---|---:|---:|---|",
               meta("256 MiB: conversor ÷ piso", mediana_razoes(g["conversor"], g["piso"]), 1.0),
               meta("256 MiB: conversor ÷ iconv", mediana_razoes(g["conversor"], g["iconv"]), 1.0),
               meta("256 MiB: conversor ÷ uconv | unix2dos",
                    mediana_razoes(g["conversor"], g["uconv | unix2dos"]), 0.5),
               meta("20 000 arquivos: conversor ÷ piso", mediana_razoes(p["conversor"], p["piso"]), 1.2),
               meta("20 000 arquivos, saídas existentes: conversor ÷ piso",
                    mediana_razoes(tempos["existentes"]["conversor"], tempos["existentes"]["piso"]),
                    1.2),
               meta("20 000 arquivos: conversor ÷ Python", mediana_razoes(p["conversor"], p["Python"]), 0.35)]
    for caso in ("grande", "dobro", "denso", "pequenos"):
        maior = maior_arquivo(caso) / MIB
        linhas.append(meta(f"pico de memória, {caso} (maior arquivo {maior:.3g} MiB)",
                           memoria[(caso, "conversor")], 1.1 * maior + 16, "{:.1f} MiB"))
    lin = tempos["linear"]
    dobro = statistics.median(lin["conversor, 512 MiB"]) / statistics.median(lin["conversor, 256 MiB"])
    linhas.append(f"| custo linear: 512 MiB ÷ 256 MiB | {dobro:.2f} | ≈ 2 | "
                  f"{'cumprida' if 1.8 <= dobro <= 2.2 else '**não cumprida**'} |")
    d = statistics.median(tempos["denso"]["conversor"])
    linhas.append(f"| vazão no texto denso de 64 MiB | {total_entrada('denso') / MIB / d:.0f} MiB/s | "
                  f"(só relatada) | |")

    # As metas da conversão a velocidade de memória: a mais rápida de cada
    # comando nas rodadas alternadas, e a vazão em memória do caminho escolhido.
    d, e = tempos["denso"], tempos["existentes"]
    linhas += ["", "| meta (as mais rápidas das rodadas) | medido | limite | |", "|---|---:|---:|---|",
               meta("20 000 arquivos, saida nova: conversor ÷ piso",
                    min(p["conversor"]) / min(p["piso"]), 1.15),
               meta("20 000 arquivos, saídas existentes: conversor ÷ piso",
                    min(e["conversor"]) / min(e["piso"]), 1.2),
               meta("256 MiB: conversor ÷ piso", min(g["conversor"]) / min(g["piso"]), 1.5),
               meta("64 MiB denso: conversor ÷ iconv", min(d["conversor"]) / min(d["iconv"]), 0.5)]
    if "windows" in tempos:
        w = tempos["windows"]
        linhas.append(meta("Windows sob o Wine, 256 MiB, 1252: conversor ÷ cópia Win32",
                           min(w["conversor (Windows, Wine)"]) / min(w["cópia Win32 (Wine)"]), 1.15))
    if vazoes:
        escolhida = list(next(iter(vazoes.values())))[-1]
        for chave, v in vazoes.items():
            minimo = 1.5 if chave.endswith("denso") else 4.0
            gbs = v[escolhida]
            linhas.append(f"| em memória, {chave} ({NOMES_IMPLEMENTACOES[escolhida]}) | {gbs:.2f} GB/s | "
                          f"≥ {minimo:.1f} GB/s | {'cumprida' if gbs >= minimo else '**não cumprida**'} |")

    if "windows" in tempos:
        w = tempos["windows"]
        linhas += ["", "### O .exe do Windows sob o Wine, página 1252, 256 MiB", "",
                   "| comando | mais rápida (s) | mediana (s) | MiB/s | mesmos bytes do Linux |",
                   "|---|---:|---:|---:|:---:|"]
        for nome, t in w.items():
            igual = iguais.get(("windows", "conversor"), "—") if nome.startswith("conversor") else "—"
            linhas.append(f"| {celula(nome)} | {min(t):.3f} | {statistics.median(t):.3f} | "
                          f"{total_entrada('grande') / MIB / min(t):.0f} | {igual} |")

    if vazoes:
        implementacoes = list(next(iter(vazoes.values())))
        linhas += ["", "### Micromedições: GB/s de entrada em memória (a melhor de 3)", "",
                   f"Escolhida na partida nesta máquina: {NOMES_IMPLEMENTACOES[implementacoes[-1]]}.", "",
                   "| passo/corpus | " + " | ".join(NOMES_IMPLEMENTACOES[i] for i in implementacoes) + " |",
                   "|---|" + "---:|" * len(implementacoes)]
        for chave, v in vazoes.items():
            linhas.append(f"| {chave} | " + " | ".join(f"{v[i]:.2f}" for i in implementacoes) + " |")
    return "\n".join(linhas) + "\n"


if __name__ == "__main__":
    main()
