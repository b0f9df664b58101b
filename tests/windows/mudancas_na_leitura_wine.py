#!/usr/bin/env python3
"""A entrada que muda enquanto é lida, com o .exe sob o Wine: a tabela de
tests/mudancas_na_leitura.py (reescrita no lugar com o mesmo tamanho, só as
datas, maior, menor, nada), no prefixo do Wine de teste_windows.py. No .exe,
as datas conferidas são as que GetFileInformationByHandleEx dá.

Uso: mudancas_na_leitura_wine.py (--programa utf8_para_ansi.exe | --pacote ZIP)
                                 --comum tests/mudancas_na_leitura.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teste_windows  # noqa: E402


class mudancas_na_leitura_sob_o_wine(unittest.TestCase):
    def test_1252(self):
        teste_windows.comum.em_pagina(self, 1252)


if __name__ == "__main__":
    teste_windows.main()
