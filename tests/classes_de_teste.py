#!/usr/bin/env python3
"""As classes de teste de uma suíte (unittest), uma por linha, na ordem em que
a suíte as define; para cada classe nomeada em --por-teste, os seus testes,
como classe.teste. O CMake as lê na configuração e faz de cada uma um teste
do CTest (tests/suites_python.cmake), que roda a suíte só com ela.

Uso: classes_de_teste.py SUITE.py [--por-teste CLASSE ...]
"""
import argparse
import importlib.util
import os
import sys
import unittest


def main():
    p = argparse.ArgumentParser()
    p.add_argument("suite")
    p.add_argument("--por-teste", nargs="*", default=[])
    args = p.parse_args()
    nome = os.path.splitext(os.path.basename(args.suite))[0]
    descricao = importlib.util.spec_from_file_location(nome, args.suite)
    modulo = importlib.util.module_from_spec(descricao)
    # A suíte importa os seus vizinhos (garantias.py, ponta_a_ponta.py) por si.
    sys.modules[nome] = modulo
    descricao.loader.exec_module(modulo)
    carregador = unittest.TestLoader()
    for classe, valor in vars(modulo).items():
        # Só as classes desta suíte com testes: não as importadas, nem as bases.
        if not (isinstance(valor, type) and issubclass(valor, unittest.TestCase)
                and valor.__module__ == nome):
            continue
        testes = carregador.getTestCaseNames(valor)
        if not testes:
            continue
        if classe in args.por_teste:
            for teste in testes:
                print(f"{classe}.{teste}")
        else:
            print(classe)


if __name__ == "__main__":
    main()
