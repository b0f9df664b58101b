#!/usr/bin/env python3
"""Gera src/texto/decomposicao_tabela.cpp, as tabelas das sugestões de troca.

Lê o UnicodeData.txt do Unicode (e o CompositionExclusions.txt da mesma
pasta) e guarda três tabelas:

- as bases: para cada caractere que a windows-1252 não tem e cuja
  decomposição é um caractere seguido só de marcas combinantes (ā, Ś, ṃ, o Å
  do ângstrom), esse caractere, ou o da decomposição dele, o primeiro que
  ela tem. Valem as decomposições canônicas e as de compatibilidade de um
  caractere só das formas <font>, <wide>, <narrow>, <noBreak> e <compat> (𝐀,
  Ａ, o espaço estreito sem quebra, ſ): uma letra em outra forma, não outro
  sinal. Só entram as úteis: fora do Windows a página é a windows-1252.
- as composições canônicas de dois caracteres, uma letra e uma marca (e e
  U+0301 dão é), as que a composição canônica faz (sem as exclusões), para
  dizer quando um texto decomposto tem a forma composta na página, em
  qualquer página.
- as faixas das marcas combinantes (categorias Mn, Mc e Me), que o
  diagnóstico mostra sobre um círculo pontilhado.

A saída só depende dos arquivos lidos.

Uso: python3 ferramentas/gerar_decomposicao.py [UnicodeData.txt] [saída]
(por omissão, /usr/share/unicode/UnicodeData.txt e src/texto/decomposicao_tabela.cpp).
"""

import re

from tabela_gerada import RAIZ, executar

DADOS_PADRAO = "/usr/share/unicode/UnicodeData.txt"
SAIDA_PADRAO = RAIZ / "src" / "texto" / "decomposicao_tabela.cpp"
COMANDO = "python3 ferramentas/gerar_decomposicao.py"

# As formas de compatibilidade que só mudam o desenho ou a largura da letra.
FORMAS_DA_MESMA_LETRA = {"<font>", "<wide>", "<narrow>", "<noBreak>", "<compat>"}

# A windows-1252 como o Windows a mapeia (texto/windows_1252.hpp): o codec
# do Python deixa 81 8D 8F 90 9D sem caractere, o Windows os liga a U+0081...
def caracteres_1252():
    r = set()
    for b in range(256):
        try:
            r.add(ord(bytes([b]).decode("cp1252")))
        except UnicodeDecodeError:
            r.add(b)
    return r


def ler_dados(texto):
    """{código: (categoria, classe combinante, forma, decomposição)}."""
    dados = {}
    for numero, linha in enumerate(texto.splitlines(), 1):
        if not linha.strip():
            continue
        campos = linha.split(";")
        if len(campos) != 15:
            raise ValueError(f"linha {numero} mal formada: {linha!r}")
        codigo = int(campos[0], 16)
        decomposicao = campos[5].split()
        forma = None
        if decomposicao and decomposicao[0].startswith("<"):
            forma = decomposicao.pop(0)
        dados[codigo] = (campos[2], int(campos[3]), forma,
                         [int(c, 16) for c in decomposicao])
    return dados


def ler_exclusoes(texto):
    primeira = texto.split("\n", 1)[0]
    achada = re.fullmatch(r"# CompositionExclusions-(\d+\.\d+\.\d+)\.txt\s*", primeira)
    if not achada:
        raise ValueError(f"primeira linha inesperada: {primeira!r}")
    exclusoes = set()
    for linha in texto.splitlines():
        campo = linha.split("#", 1)[0].strip()
        if campo:
            exclusoes.add(int(campo, 16))
    return achada.group(1), exclusoes


def marca(dados, codigo):
    return codigo in dados and dados[codigo][0] in ("Mn", "Mc", "Me")


def primeira_letra(dados, codigo):
    """O primeiro caractere da decomposição de um nível, se o resto são marcas."""
    if codigo not in dados:
        return None
    _, _, forma, decomposicao = dados[codigo]
    if not decomposicao:
        return None
    if forma is not None and (forma not in FORMAS_DA_MESMA_LETRA or len(decomposicao) != 1):
        return None
    if not all(marca(dados, c) for c in decomposicao[1:]):
        return None
    return decomposicao[0]


def montar_bases(dados, pagina):
    """A base de cada caractere: a primeira, descendo a decomposição nível a
    nível, que a página tem (ǖ dá ü, não u; o Å do ângstrom dá Å)."""
    bases = []
    for codigo in sorted(dados):
        if codigo in pagina:
            continue
        base = primeira_letra(dados, codigo)
        while base is not None and base not in pagina:
            base = primeira_letra(dados, base)
        if base is not None and not marca(dados, base):
            bases.append((codigo, base))
    return bases


def montar_composicoes(dados, exclusoes):
    composicoes = []
    for codigo, (_, _, forma, decomposicao) in dados.items():
        if forma is not None or len(decomposicao) != 2 or codigo in exclusoes:
            continue
        letra, sinal = decomposicao
        if dados.get(letra, ("", 0))[1] != 0 or not marca(dados, sinal):
            continue
        composicoes.append((letra, sinal, codigo))
    return sorted(composicoes)


def montar_marcas(dados):
    faixas = []
    for codigo in sorted(dados):
        if not marca(dados, codigo):
            continue
        if faixas and faixas[-1][1] == codigo - 1:
            faixas[-1][1] = codigo
        else:
            faixas.append([codigo, codigo])
    return faixas


def tabela(comentario, declaracao, entradas):
    """As linhas de uma tabela constante do C++, uma entrada por linha."""
    return [f"// {comentario}", f"constexpr {declaracao}[] = {{",
            *(f"    {e}," for e in entradas), "};", ""]


def gerar(texto_dados, texto_exclusoes):
    versao, exclusoes = ler_exclusoes(texto_exclusoes)
    dados = ler_dados(texto_dados)
    bases = montar_bases(dados, caracteres_1252())
    composicoes = montar_composicoes(dados, exclusoes)
    marcas = montar_marcas(dados)
    linhas = [
        "// Gerado por ferramentas/gerar_decomposicao.py; não editar à mão.",
        f"// Origem: UnicodeData.txt e CompositionExclusions.txt do Unicode {versao}.",
        "// Para gerar de novo, na raiz do projeto:",
        f"//   {COMANDO} {DADOS_PADRAO}",
        f"// ({len(bases)} bases, {len(composicoes)} composições, {len(marcas)} faixas de marcas.)",
        '#include "texto/decomposicao_tabela.hpp"',
        "",
        "namespace decomposicao {",
        "",
        "namespace {",
        "",
        "// clang-format off",
        *tabela("{caractere, base}, em ordem do caractere.", "base_decomposicao bases",
                [f"{{0x{c:05X}, 0x{b:04X}}}" for c, b in bases]),
        *tabela("{letra, marca, composta}, em ordem da letra e da marca.",
                "composicao composicoes",
                [f"{{0x{l:05X}, 0x{m:05X}, 0x{c:05X}}}" for l, m, c in composicoes]),
        *tabela("{de, até}, em ordem.", "faixa_marcas marcas",
                [f"{{0x{d:05X}, 0x{a:05X}}}" for d, a in marcas]),
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "constinit const std::span<const base_decomposicao> bases_1252{bases};",
        "constinit const std::span<const composicao> composicoes_canonicas{composicoes};",
        "constinit const std::span<const faixa_marcas> faixas_marcas{marcas};",
        f'constinit const std::string_view versao_unicode_decomposicao{{"{versao}"}};',
        "",
        "}  // namespace decomposicao",
        "",
    ]
    return "\n".join(linhas)


def main():
    executar(__doc__, DADOS_PADRAO, SAIDA_PADRAO, lambda dados: gerar(
        dados.read_text(encoding="utf-8"),
        (dados.parent / "CompositionExclusions.txt").read_text(encoding="utf-8")))


if __name__ == "__main__":
    main()
