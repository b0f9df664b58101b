"""O que os geradores de tabelas do Unicode fazem do mesmo modo: os
argumentos (o arquivo de dados e o arquivo gerado, com os padrões de cada
um), a leitura, a escrita com LF e a recusa de dados mal formados."""

import argparse
import pathlib
import sys

RAIZ = pathlib.Path(__file__).resolve().parent.parent


def executar(descricao, dados_padrao, saida_padrao, gerar):
    """`gerar(caminho_dos_dados)` dá o texto do arquivo gerado, ou ValueError."""
    argumentos = argparse.ArgumentParser(description=descricao.split("\n", 1)[0])
    argumentos.add_argument("dados", nargs="?", default=dados_padrao)
    argumentos.add_argument("saida", nargs="?", default=str(saida_padrao))
    a = argumentos.parse_args()
    try:
        tabela = gerar(pathlib.Path(a.dados))
    except (ValueError, OSError) as e:
        sys.exit(f"{a.dados}: {e}")
    pathlib.Path(a.saida).write_text(tabela, encoding="utf-8", newline="\n")
