#!/usr/bin/env python3
"""Mede o conversor lado a lado com um piso (uma cópia em pedaços) e com cat,
quente e frio, e imprime as tabelas de tempo, memória e vazão em memória.

Um só comando, de um clone novo: compila em Release (build/bench/compilacao),
gera o corpus (build/bench/corpus, sempre o mesmo) e mede processos inteiros,
em rodadas alternadas: cada rodada roda uma vez cada comando de um caso, um
depois do outro, começando a cada rodada por um comando diferente. De cada
comparação saem duas razões: a das execuções mais rápidas de cada comando e a
mediana das razões de cada rodada (os dois comandos da mesma rodada formam um
par). Um pico de carga da máquina, que é dividida com outros trabalhos, pesa
sobre uma rodada, e não sobre um comando inteiro.

- quente: antes de cada execução medida, o mesmo comando roda uma vez sem ser
  medido; a execução medida acha a entrada no cache de páginas e a memória
  que a anterior acabou de liberar;
- frio: antes de cada execução medida, a máquina fica parada alguns segundos
  (--repouso, 5 por padrão) sem nenhum comando da medição; a entrada continua
  no cache de páginas (o cache não é esvaziado: a máquina é dividida), mas a
  memória que o processo recebe está livre há segundos.

Antes de cada execução, a pasta "saida" do caso é apagada (ou, no caso das
saídas existentes, mantida) e o disco sincronizado. Cada execução medida
roda sob /usr/bin/time, que dá o pico de memória (o maior conjunto residente
do processo ou, num pipe, do maior processo dele) de toda execução; o tempo é
o de relógio, medido aqui em volta de /usr/bin/time (o mesmo acréscimo de
um ou dois milissegundos para todos os comandos).

Com --base <commit>, aquele commit é compilado numa árvore de trabalho
temporária do git (em build/bench/, removida no fim) e o programa dele é
medido lado a lado com o atual, alternados, dando a razão atual ÷ base.

As micromedições (bench/micromedicoes.cpp) dão a vazão em memória de cada
passo e da conversão inteira com cada implementação dos laços em blocos que o
processador tem (portátil, SSE2, AVX2, AVX-512).

A tabela sai na saída padrão e em build/bench/tabela.md (ou
build/bench/tabela-base-<commit>.md).
"""

import argparse
import dataclasses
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
import time

RAIZ = pathlib.Path(__file__).resolve().parent.parent
OBRA = RAIZ / "build" / "bench"
CORPUS = OBRA / "corpus"
MIB = 1 << 20
LIMITE_MEMORIA_MIB = 16.0


def rodar(comando: list[str], **opcoes) -> subprocess.CompletedProcess:
    return subprocess.run(comando, check=True, **opcoes)


def configurar(fonte: pathlib.Path, pasta: pathlib.Path, medicao: bool) -> None:
    rodar(["cmake", "-S", str(fonte), "-B", str(pasta), "-DCMAKE_BUILD_TYPE=Release",
           "-DBUILD_TESTING=OFF", f"-DUTF8_PARA_ANSI_MEDICAO={'ON' if medicao else 'OFF'}"],
          stdout=subprocess.DEVNULL)


def compilar() -> tuple[pathlib.Path, pathlib.Path]:
    pasta = OBRA / "compilacao"
    print("== compilando (Release)", file=sys.stderr)
    configurar(RAIZ, pasta, True)
    rodar(["cmake", "--build", str(pasta), "-j", "2", "--target", "utf8_para_ansi", "piso"],
          stdout=subprocess.DEVNULL)
    return pasta / "utf8_para_ansi", pasta / "bench" / "piso"


def compilar_base(commit: str) -> tuple[str, pathlib.Path, pathlib.Path | None]:
    """Compila o programa (e, se der, as micromedições) de `commit` numa árvore
    de trabalho temporária, removida no fim; devolve o commit curto e cópias
    dos executáveis, fora dela."""
    curto = rodar(["git", "-C", str(RAIZ), "rev-parse", "--short", f"{commit}^{{commit}}"],
                  capture_output=True, text=True).stdout.strip()
    arvore = OBRA / f"arvore-base-{curto}"
    destino = OBRA / f"base-{curto}"
    destino.mkdir(parents=True, exist_ok=True)
    print(f"== compilando a base {curto} (Release, árvore de trabalho temporária)", file=sys.stderr)
    if arvore.exists():
        subprocess.run(["git", "-C", str(RAIZ), "worktree", "remove", "--force", str(arvore)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(arvore, ignore_errors=True)
        rodar(["git", "-C", str(RAIZ), "worktree", "prune"])
    rodar(["git", "-C", str(RAIZ), "worktree", "add", "--detach", str(arvore), curto],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        pasta = arvore / "build" / "bench"
        configurar(arvore, pasta, True)
        rodar(["cmake", "--build", str(pasta), "-j", "2", "--target", "utf8_para_ansi"],
              stdout=subprocess.DEVNULL)
        programa = destino / "utf8_para_ansi"
        shutil.copy2(pasta / "utf8_para_ansi", programa)
        micro = None
        r = subprocess.run(["cmake", "--build", str(pasta), "-j", "2", "--target", "micromedicoes"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode == 0 and (pasta / "bench" / "micromedicoes").exists():
            micro = destino / "micromedicoes"
            shutil.copy2(pasta / "bench" / "micromedicoes", micro)
        return curto, programa, micro
    finally:
        rodar(["git", "-C", str(RAIZ), "worktree", "remove", "--force", str(arvore)])


NOMES_IMPLEMENTACOES = {"portatil": "portátil", "sse2": "SSE2", "avx2": "AVX2", "avx512": "AVX-512"}


def micromedir(programa: pathlib.Path, filtro: str = "") -> dict[str, dict[str, float]]:
    """GB/s de entrada de cada passo/corpus com cada implementação (a melhor de 3)."""
    argumentos = [str(programa), "--benchmark_format=json", "--benchmark_repetitions=3",
                  "--benchmark_min_time=0.2"]
    if filtro:
        argumentos.append(f"--benchmark_filter={filtro}")
    saida = rodar(argumentos, capture_output=True, text=True).stdout
    vazoes: dict[str, dict[str, float]] = {}
    for b in json.loads(saida)["benchmarks"]:
        # Uma medição que não vale ali (error_occurred) fica de fora.
        if (b.get("run_type") != "iteration" or b["run_name"].count("/") != 2
                or b.get("error_occurred") or "bytes_per_second" not in b):
            continue
        passo, implementacao, corpus = b["run_name"].split("/")
        chave = f"{passo}/{corpus}"
        gbs = b["bytes_per_second"] / 1e9
        vazoes.setdefault(chave, {})
        vazoes[chave][implementacao] = max(gbs, vazoes[chave].get(implementacao, 0.0))
    return vazoes


def compilar_micromedicoes() -> pathlib.Path | None:
    pasta = OBRA / "compilacao"
    r = subprocess.run(["cmake", "--build", str(pasta), "-j", "2", "--target", "micromedicoes"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        print("   micromedições não compiladas (falta libbenchmark-dev?)", file=sys.stderr)
        return None
    return pasta / "bench" / "micromedicoes"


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


def ambiente_wine(pasta: str = "wine", idioma: str = "pt_BR.UTF-8") -> dict[str, str]:
    """Um prefixo do Wine em build/bench/<pasta>, com a página ANSI do idioma
    (1252 em português, 932 em japonês) e um servidor de pé."""
    ambiente = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "WINE"))}
    ambiente.pop("DISPLAY", None)
    ambiente.update({"WINEPREFIX": str(OBRA / pasta), "WINEDEBUG": "-all", "LANG": idioma,
                     "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"})
    (OBRA / pasta).mkdir(exist_ok=True)
    rodar(["wineserver", "-p"], env=ambiente)
    rodar(["wine", "wineboot", "-i"], env=ambiente, stdin=subprocess.DEVNULL,
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return ambiente


def sob_wine(ambiente: dict[str, str], programa: pathlib.Path) -> str:
    variaveis = " ".join(f"{k}={shlex.quote(ambiente[k])}" for k in
                         ("WINEPREFIX", "WINEDEBUG", "LANG", "WINEDLLOVERRIDES"))
    return f"env -u DISPLAY {variaveis} wine {shlex.quote(str(programa))}"


@dataclasses.dataclass
class comando:
    nome: str
    caso: str  # a pasta de trabalho, dentro do corpus
    argv: list[str]  # roda com a pasta do caso como diretório atual
    # Roda sobre as saídas da execução anterior, em vez de numa pasta `saida`
    # nova.
    manter_saida: bool = False

    @property
    def pasta(self) -> pathlib.Path:
        return CORPUS / self.caso

    def preparar(self) -> None:
        saida = self.pasta / "saida"
        if self.manter_saida:
            if not saida.is_dir():
                rodar(self.argv, cwd=self.pasta, stdout=subprocess.DEVNULL)
        else:
            shutil.rmtree(saida, ignore_errors=True)
        os.sync()

    def executar(self) -> tuple[float, float]:
        """Uma execução: o tempo de relógio em segundos e o pico de memória em MiB."""
        with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as relato:
            inicio = time.perf_counter()
            rodar(["/usr/bin/time", "-o", relato.name, "-f", "%M", *self.argv], cwd=self.pasta,
                  stdout=subprocess.DEVNULL)
            fim = time.perf_counter()
            kib = int(relato.read().split()[-1])
        return fim - inicio, kib / 1024


def no_sh(linha: str) -> list[str]:
    return ["sh", "-c", linha]


@dataclasses.dataclass
class medidas:
    tempos: list[float] = dataclasses.field(default_factory=list)
    picos: list[float] = dataclasses.field(default_factory=list)
    resumo: str = ""  # dos bytes gravados, na última rodada


def resumo_saida(pasta: pathlib.Path) -> str:
    h = hashlib.sha256()
    for arquivo in sorted(pasta.iterdir()):
        h.update(arquivo.name.encode())
        with open(arquivo, "rb") as f:
            while bloco := f.read(16 * MIB):
                h.update(bloco)
    return h.hexdigest()


def cronometrar(lista: list[comando], rodadas: int, repouso: float | None,
                rotulo: str) -> dict[str, medidas]:
    """Rodadas alternadas. Quente (repouso None): cada execução medida logo
    depois de uma igual, não medida. Frio: `repouso` segundos parados antes de
    cada execução medida."""
    resultado = {c.nome: medidas() for c in lista}
    for rodada in range(rodadas):
        ordem = lista[rodada % len(lista):] + lista[:rodada % len(lista)]
        for c in ordem:
            c.preparar()
            if repouso is None:
                rodar(c.argv, cwd=c.pasta, stdout=subprocess.DEVNULL)
                c.preparar()
            else:
                time.sleep(repouso)
            segundos, pico = c.executar()
            resultado[c.nome].tempos.append(segundos)
            resultado[c.nome].picos.append(pico)
            if rodada == rodadas - 1:
                resultado[c.nome].resumo = resumo_saida(c.pasta / "saida")
        resumo = ", ".join(f"{c.nome} {resultado[c.nome].tempos[-1]:.3f} s" for c in lista)
        print(f"   {rotulo} {rodada + 1}/{rodadas}: {resumo}", file=sys.stderr)
    return resultado


def resumo_esperado_932() -> str:
    """O resumo (resumo_saida) da saída que a página 932 deve dar ao japonês,
    que já tem CR LF: o texto pelo codec cp932 do Python."""
    h = hashlib.sha256()
    for arquivo in sorted((CORPUS / "japones" / "entrada").iterdir()):
        h.update(arquivo.name.encode())
        h.update(arquivo.read_bytes().decode("utf-8").encode("cp932"))
    return h.hexdigest()


def total_entrada(caso: str) -> int:
    return sum(f.stat().st_size for f in (CORPUS / caso / "entrada").iterdir())


def linha_maquina() -> str:
    modelo = "?"
    for linha in open("/proc/cpuinfo"):
        if linha.startswith("model name"):
            modelo = linha.split(":", 1)[1].strip()
            break
    avx512 = sorted({b for linha in open("/proc/cpuinfo") if linha.startswith("flags")
                     for b in linha.split() if b.startswith("avx512")})
    memoria = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / (1 << 30)
    carga = os.getloadavg()[0]
    return (f"{modelo} ({' '.join(avx512) or 'sem AVX-512'}), {os.cpu_count()} núcleos, "
            f"{memoria:.1f} GiB, Linux {platform.release()} {platform.machine()}; "
            f"carga média ao começar: {carga:.2f}")


def celula(texto: str) -> str:
    return texto.replace("|", "\\|")


def razao_mais_rapidas(a: medidas, b: medidas) -> float:
    return min(a.tempos) / min(b.tempos)


def mediana_razoes(a: medidas, b: medidas) -> float:
    return statistics.median(x / y for x, y in zip(a.tempos, b.tempos))


TITULOS = {
    "grande": "Um arquivo de 256 MiB em português, CR LF",
    "pequenos": "20 000 arquivos de 200 B a 4 KiB, LF ou CR LF, `saida` nova",
    "existentes": "Os mesmos 20 000 arquivos, com as saídas da execução anterior na pasta",
    "denso": "Um arquivo de 64 MiB denso em caracteres de dois e três bytes",
    "japones": "Um arquivo de 128 MiB em japonês, CR LF, na página 932",
}


def comandos(conversor: pathlib.Path, piso: pathlib.Path) -> dict[str, list[comando]]:
    python = [sys.executable, str(RAIZ / "bench" / "conversor_python.py")]
    conv = [str(conversor)]
    pis = [str(piso)]
    # O piso que só dá o nome da saída a uma cópia inteira, como o conversor.
    pis_t = [str(piso), "--temporario"]
    cat = "mkdir -p saida && cat entrada/{0} > saida/{0}"
    iconv = "mkdir -p saida && iconv -f UTF-8 -t CP1252 entrada/{0} > saida/{0}"
    uconv = ("mkdir -p saida && uconv --callback stop -f utf-8 -t windows-1252 entrada/{0}"
             " | unix2dos > saida/{0}")
    return {
        "grande": [
            comando("conversor", "grande", conv),
            comando("piso", "grande", pis),
            comando("cat", "grande", no_sh(cat.format("grande.txt"))),
            comando("iconv", "grande", no_sh(iconv.format("grande.txt"))),
            comando("uconv | unix2dos", "grande", no_sh(uconv.format("grande.txt"))),
        ],
        "pequenos": [
            comando("conversor", "pequenos", conv),
            comando("piso", "pequenos", pis),
            comando("piso com temporário", "pequenos", pis_t),
            comando("Python", "pequenos", python),
        ],
        # Os mesmos 20 000 arquivos de novo, cada saída já na pasta: o
        # conversor substitui cada uma por inteiro, o piso a trunca e regrava,
        # o piso com temporário a substitui por um rename.
        "existentes": [
            comando("conversor", "pequenos", conv, manter_saida=True),
            comando("piso", "pequenos", pis, manter_saida=True),
            comando("piso com temporário", "pequenos", pis_t, manter_saida=True),
        ],
        "denso": [
            comando("conversor", "denso", conv),
            comando("piso", "denso", pis),
            comando("cat", "denso", no_sh(cat.format("denso.txt"))),
            comando("iconv", "denso", no_sh(iconv.format("denso.txt"))),
        ],
    }


# Os que gravam os mesmos bytes que o conversor (iconv não troca os fins de
# linha; piso e cat só copiam).
MESMOS_BYTES = {"uconv | unix2dos", "Python"}


def tabela_tempos(titulo: str, caso: str, m: dict[str, medidas]) -> list[str]:
    volume = total_entrada("pequenos" if caso == "existentes" else caso) / MIB
    linhas = [f"#### {titulo}", "",
              "| comando | mais rápida (s) | mediana (s) | MiB/s (mais rápida) | conversor ÷ comando: "
              "mais rápidas | mediana das razões | pico de memória (MiB) | mesmos bytes |",
              "|---|---:|---:|---:|---:|---:|---:|:---:|"]
    conv = m["conversor"]
    for nome, x in m.items():
        if nome == "conversor":
            razoes = "— | —"
            igual = "—"
        else:
            razoes = f"{razao_mais_rapidas(conv, x):.2f} | {mediana_razoes(conv, x):.2f}"
            igual = ("sim" if x.resumo == conv.resumo else "NÃO") if nome in MESMOS_BYTES else "—"
        linhas.append(f"| {celula(nome)} | {min(x.tempos):.3f} | {statistics.median(x.tempos):.3f} | "
                      f"{volume / min(x.tempos):.0f} | {razoes} | {max(x.picos):.1f} | {igual} |")
    return linhas + [""]


def linha_meta(descricao: str, a: medidas, b: medidas, limite: float) -> str:
    rapidas, mediana = razao_mais_rapidas(a, b), mediana_razoes(a, b)
    cumprida = "cumprida" if max(rapidas, mediana) <= limite else "**não cumprida**"
    return f"| {celula(descricao)} | {rapidas:.2f} | {mediana:.2f} | ≤ {limite:.2f} | {cumprida} |"


def tabela_micro(vazoes: dict[str, dict[str, float]], base: dict[str, dict[str, float]] | None,
                 curto: str = "") -> list[str]:
    implementacoes = list(next(iter(vazoes.values())))
    cabecalho = " | ".join(NOMES_IMPLEMENTACOES[i] for i in implementacoes)
    extra = f" | SSE2 em {curto} | AVX-512 em {curto}" if base is not None else ""
    linhas = ["### Micromedições: GB/s de entrada em memória (a melhor de 3)", "",
              f"Escolhida na partida nesta máquina: {NOMES_IMPLEMENTACOES[implementacoes[-1]]}.", "",
              f"| passo/corpus | {cabecalho}{extra} |",
              "|---|" + "---:|" * (len(implementacoes) + (2 if base is not None else 0))]
    estimadas = []
    for chave, v in vazoes.items():
        celulas = " | ".join(f"{v[i]:.2f}" if i in v else "" for i in implementacoes)
        if base is not None:
            b = base.get(chave) or conversao_estimada(base, chave)
            if chave not in base and b:
                estimadas.append(chave)
            celulas += " | " + " | ".join(f"{b[i]:.2f}" if i in b else "—" for i in ("sse2", "avx512"))
        linhas.append(f"| {chave} | {celulas} |")
    if estimadas:
        linhas += ["", f"Em {curto} não há {', '.join(estimadas)}: o valor dado é o dos três passos "
                   "em sequência, 1 ÷ (1/decodificar + 1/procurar + 1/codificar), cada um sobre o "
                   "mesmo corpus."]
    return linhas + [""]


def conversao_estimada(vazoes: dict[str, dict[str, float]], chave: str) -> dict[str, float]:
    """A conversão inteira de uma versão sem essa micromedição: os três passos
    um depois do outro sobre o mesmo texto."""
    passos = {"conversao/portugues_crlf": ("decodificar/portugues_crlf", "procurar/portugues",
                                           "codificar/portugues"),
              "conversao/denso": ("decodificar/denso", "procurar/denso", "codificar/denso")}
    if chave not in passos or any(p not in vazoes for p in passos[chave]):
        return {}
    comuns = set.intersection(*(set(vazoes[p]) for p in passos[chave]))
    return {i: 1 / sum(1 / vazoes[p][i] for p in passos[chave]) for i in comuns}


def metas_micro(vazoes: dict[str, dict[str, float]]) -> list[str]:
    # A conversão inteira, com a cópia de cada pedaço lido, e o laço sozinho
    # sobre um pedaço no cache. O denso de dois e três bytes e o só de dois
    # bytes do Latin-1 (o texto que um conversor para Latin-1 aceita), cada
    # um com a meta do texto denso.
    metas = [(f"{passo}/{corpus}", implementacao, minimo)
             for corpus, implementacao, minimo in (("portugues_crlf", "avx512", 10.0),
                                                   ("denso", "avx512", 8.0),
                                                   ("denso_latin1", "avx512", 8.0),
                                                   ("denso", "avx2", 2.5),
                                                   ("denso_latin1", "avx2", 2.5))
             for passo in ("conversao", "conversao_laco")]
    linhas = []
    for chave, implementacao, minimo in metas:
        gbs = vazoes.get(chave, {}).get(implementacao)
        if gbs is None:
            continue
        cumprida = "cumprida" if gbs >= minimo else "**não cumprida**"
        linhas.append(f"| em memória, {chave} ({NOMES_IMPLEMENTACOES[implementacao]}) | "
                      f"{gbs:.2f} GB/s | | ≥ {minimo:.1f} GB/s | {cumprida} |")
    return linhas


def medir_atual(opcoes, inicio, maquina) -> str:
    conversor, piso = compilar()
    micro = compilar_micromedicoes()
    print("== micromedições", file=sys.stderr)
    vazoes = micromedir(micro) if micro else None

    casos = comandos(conversor, piso)
    quente: dict[str, dict[str, medidas]] = {}
    for caso, lista in casos.items():
        print(f"== {caso}, quente: {opcoes.rodadas} rodadas", file=sys.stderr)
        quente[caso] = cronometrar(lista, opcoes.rodadas, None, "rodada")
    print(f"== grande, frio ({opcoes.repouso:g} s parado antes de cada execução): "
          f"{opcoes.rodadas} rodadas", file=sys.stderr)
    frio = cronometrar(casos["grande"][:3], opcoes.rodadas, opcoes.repouso, "rodada")

    windows = None
    windows932 = None
    if opcoes.wine:
        print("== Windows sob o Wine, página 1252", file=sys.stderr)
        compilados = compilar_windows()
        if compilados is not None:
            ambiente = ambiente_wine()
            exe, copia = compilados
            lista = [comando("conversor", "grande", no_sh(sob_wine(ambiente, exe))),
                     comando("cópia Win32", "grande", no_sh(sob_wine(ambiente, copia)))]
            windows = cronometrar(lista, opcoes.rodadas, None, "rodada")
            rodar(["wineserver", "-k"], env=ambiente)
            print("== Windows sob o Wine, página 932", file=sys.stderr)
            ambiente = ambiente_wine("wine932", "ja_JP.UTF-8")
            lista = [comando("conversor", "japones", no_sh(sob_wine(ambiente, exe))),
                     comando("cópia Win32", "japones", no_sh(sob_wine(ambiente, copia)))]
            windows932 = cronometrar(lista, opcoes.rodadas, None, "rodada")
            rodar(["wineserver", "-k"], env=ambiente)

    linhas = [f"Medição de {inicio:%Y-%m-%d %H:%M} UTC, {opcoes.rodadas} rodadas alternadas.", "",
              f"Máquina: {maquina}.", "",
              "### Quente (cada execução medida logo depois de uma igual, não medida)", ""]
    for caso in casos:
        linhas += tabela_tempos(TITULOS[caso], caso, quente[caso])
    linhas += [f"### Frio ({opcoes.repouso:g} s parado antes de cada execução medida)", ""]
    linhas += tabela_tempos(TITULOS["grande"], "grande", frio)
    if windows is not None:
        linhas += ["### O .exe do Windows sob o Wine, página 1252, quente", ""]
        linhas += tabela_tempos(TITULOS["grande"], "grande", windows)
        igual = windows["conversor"].resumo == quente["grande"]["conversor"].resumo
        linhas += [f"Saída do .exe igual à do conversor do Linux: {'sim' if igual else 'NÃO'}.", ""]
    if windows932 is not None:
        linhas += ["### O .exe do Windows sob o Wine, página 932, quente", ""]
        linhas += tabela_tempos(TITULOS["japones"], "japones", windows932)
        igual = windows932["conversor"].resumo == resumo_esperado_932()
        linhas += [f"Saída do .exe igual à do codec cp932 do Python: {'sim' if igual else 'NÃO'}.", ""]

    nomes = list(dict.fromkeys(n for m in quente.values() for n in m))
    linhas += ["### Memória: pico de cada comando, o maior de todas as execuções medidas (MiB)", "",
               "| caso | " + " | ".join(celula(n) for n in nomes) + " |",
               "|---|" + "---:|" * len(nomes)]
    conjuntos = [(f"{caso}, quente", quente[caso]) for caso in casos] + [("grande, frio", frio)]
    for rotulo, m in conjuntos:
        linhas.append(f"| {rotulo} | " + " | ".join(
            f"{max(m[n].picos):.1f}" if n in m else "" for n in nomes) + " |")
    linhas.append("")

    g, f_, p, e, d = quente["grande"], frio, quente["pequenos"], quente["existentes"], quente["denso"]
    linhas += ["### Metas", "",
               "| meta | mais rápidas | mediana das razões | limite | |", "|---|---:|---:|---:|---|",
               linha_meta("256 MiB, quente: conversor ÷ piso", g["conversor"], g["piso"], 1.3),
               linha_meta("256 MiB, frio: conversor ÷ piso", f_["conversor"], f_["piso"], 1.5),
               linha_meta("64 MiB denso, quente: conversor ÷ piso", d["conversor"], d["piso"], 1.5),
               linha_meta("20 000 arquivos, `saida` nova: conversor ÷ piso", p["conversor"], p["piso"],
                          1.15),
               linha_meta("20 000 arquivos, saídas existentes: conversor ÷ piso", e["conversor"],
                          e["piso"], 1.2),
               linha_meta("20 000 arquivos, `saida` nova: conversor ÷ piso com temporário",
                          p["conversor"], p["piso com temporário"], 1.15),
               linha_meta("20 000 arquivos, saídas existentes: conversor ÷ piso com temporário",
                          e["conversor"], e["piso com temporário"], 1.2)]
    if windows932 is not None:
        linhas.append(linha_meta("932 sob o Wine, 128 MiB de japonês: .exe ÷ cópia Win32",
                                 windows932["conversor"], windows932["cópia Win32"], 1.3))
    for rotulo, m in conjuntos:
        pico = max(m["conversor"].picos)
        cumprida = "cumprida" if pico <= LIMITE_MEMORIA_MIB else "**não cumprida**"
        linhas.append(f"| pico de memória do conversor, {rotulo} | {pico:.1f} MiB | | "
                      f"≤ {LIMITE_MEMORIA_MIB:.0f} MiB | {cumprida} |")
    if vazoes:
        linhas += metas_micro(vazoes)
    linhas.append("")
    if vazoes:
        linhas += tabela_micro(vazoes, None)
    return "\n".join(linhas)


def medir_base(opcoes, inicio, maquina) -> tuple[str, str]:
    conversor, _ = compilar()
    curto, base, micro_base = compilar_base(opcoes.base)
    atual_nome, base_nome = "atual", f"base {curto}"
    conv, anterior = [str(conversor)], [str(base)]
    definicoes = {
        "pequenos": ("pequenos", False, None),
        "existentes": ("pequenos", True, None),
        "grande": ("grande", False, None),
        "grande_frio": ("grande", False, opcoes.repouso),
        "denso": ("denso", False, None),
    }
    rotulos = {"pequenos": TITULOS["pequenos"], "existentes": TITULOS["existentes"],
               "grande": f"{TITULOS['grande']}, quente",
               "grande_frio": f"{TITULOS['grande']}, frio ({opcoes.repouso:g} s parado)",
               "denso": f"{TITULOS['denso']}, quente"}
    resultados: dict[str, dict[str, medidas]] = {}
    for caso in opcoes.casos.split(","):
        pasta, manter, repouso = definicoes[caso]
        lista = [comando(atual_nome, pasta, conv, manter_saida=manter),
                 comando(base_nome, pasta, anterior, manter_saida=manter)]
        print(f"== {caso}: {opcoes.rodadas} rodadas, atual e {base_nome} alternados", file=sys.stderr)
        resultados[caso] = cronometrar(lista, opcoes.rodadas, repouso, "rodada")

    cabeca = rodar(["git", "-C", str(RAIZ), "rev-parse", "--short", "HEAD"], capture_output=True,
                   text=True).stdout.strip()
    linhas = [f"Medição de {inicio:%Y-%m-%d %H:%M} UTC, {opcoes.rodadas} rodadas alternadas: "
              f"o programa atual ({cabeca} e a árvore de trabalho) lado a lado com o de {curto}.", "",
              f"Máquina: {maquina}.", "",
              f"| caso | atual, mais rápida (s) | {curto}, mais rápida (s) | atual ÷ {curto}: "
              "mais rápidas | mediana das razões | pico atual (MiB) | pico "
              f"{curto} (MiB) | mesmos bytes |",
              "|---|---:|---:|---:|---:|---:|---:|:---:|"]
    for caso, m in resultados.items():
        a, b = m[atual_nome], m[base_nome]
        linhas.append(f"| {rotulos[caso]} | {min(a.tempos):.3f} | {min(b.tempos):.3f} | "
                      f"{razao_mais_rapidas(a, b):.2f} | {mediana_razoes(a, b):.2f} | "
                      f"{max(a.picos):.1f} | {max(b.picos):.1f} | "
                      f"{'sim' if a.resumo == b.resumo else 'NÃO'} |")
    linhas.append("")
    if opcoes.micro:
        micro = compilar_micromedicoes()
        if micro is not None and micro_base is not None:
            print("== micromedições, atual e base", file=sys.stderr)
            linhas += tabela_micro(micromedir(micro), micromedir(micro_base), curto)
    return curto, "\n".join(linhas)


def main() -> None:
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--rodadas", type=int, default=5, help="rodadas de cada caso (5)")
    argumentos.add_argument("--repouso", type=float, default=5.0,
                            help="segundos parados antes de cada execução fria (5)")
    argumentos.add_argument("--base", help="commit cujo programa é medido lado a lado com o atual")
    argumentos.add_argument("--casos", default="pequenos,existentes,grande,grande_frio,denso",
                            help="com --base: os casos, separados por vírgulas "
                                 "(pequenos,existentes,grande,grande_frio,denso)")
    argumentos.add_argument("--micro", action="store_true",
                            help="com --base: também as micromedições das duas versões")
    argumentos.add_argument("--wine", action="store_true",
                            help="também o .exe do Windows sob o Wine contra a cópia Win32")
    opcoes = argumentos.parse_args()

    inicio = datetime.datetime.now(datetime.timezone.utc)
    maquina = linha_maquina()
    print("== gerando o corpus", file=sys.stderr)
    rodar([sys.executable, str(RAIZ / "bench" / "gerar_corpus.py"), str(CORPUS)],
          stdout=subprocess.DEVNULL)
    if opcoes.base:
        curto, tabela = medir_base(opcoes, inicio, maquina)
        arquivo = OBRA / f"tabela-base-{curto}.md"
    else:
        tabela = medir_atual(opcoes, inicio, maquina)
        arquivo = OBRA / "tabela.md"
    arquivo.write_text(tabela + "\n")
    print(tabela)


if __name__ == "__main__":
    main()
