#!/usr/bin/env python3
"""Confere se uma tabela gerada (a da dobra de caixa, a da decomposição) é a
que o gerador dela faz hoje com os dados do Unicode do sistema: gera outra num
arquivo temporário e compara as duas. Sem o arquivo do Unicode (pacote
unicode-data), o teste é pulado.

Uso: tabela_gerada_atual.py --gerador CAMINHO --tabela CAMINHO --dados CAMINHO
"""
import argparse
import difflib
import pathlib
import subprocess
import sys
import tempfile

# O código de saída que o CTest lê como teste pulado (SKIP_RETURN_CODE).
PULADO = 77


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--gerador", required=True)
    argumentos.add_argument("--tabela", required=True)
    argumentos.add_argument("--dados", required=True)
    a = argumentos.parse_args()

    if not pathlib.Path(a.dados).is_file():
        print(f"pulado: {a.dados} não existe (pacote unicode-data); a tabela não foi conferida")
        return PULADO

    with tempfile.TemporaryDirectory() as pasta:
        nova = pathlib.Path(pasta) / pathlib.Path(a.tabela).name
        subprocess.run([sys.executable, a.gerador, a.dados, str(nova)], check=True)
        gerada = nova.read_text(encoding="utf-8")
    guardada = pathlib.Path(a.tabela).read_text(encoding="utf-8")
    if gerada == guardada:
        print(f"{a.tabela} confere com {a.dados}")
        return 0

    diferencas = list(difflib.unified_diff(
        guardada.splitlines(), gerada.splitlines(), "guardada", "gerada agora", lineterm=""))
    print("\n".join(diferencas[:40]))
    if len(diferencas) > 40:
        print(f"... (mais {len(diferencas) - 40} linhas)")
    print(f"\n{a.tabela} não é a que o gerador faz com {a.dados}; gere de novo, na raiz:\n"
          f"  python3 ferramentas/{pathlib.Path(a.gerador).name} {a.dados}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
