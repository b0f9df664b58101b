#!/usr/bin/env python3
"""Uma suíte escrita para os dois sistemas (--comum), com o .exe sob o Wine,
no prefixo do Wine de teste_windows.py, na página 1252: a das entradas que
mudam enquanto são lidas (tests/mudancas_na_leitura.py; no .exe, as datas
conferidas são as que GetFileInformationByHandleEx dá) e a da linha
passageira (tests/linha_passageira.py; no console do Wine que o tmux mostra,
ela vai por WriteConsoleW e se apaga com espaços).

Uso: suite_comum_wine.py (--programa utf8_para_ansi.exe | --pacote ZIP)
                         --comum SUÍTE.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teste_windows  # noqa: E402


class sob_o_wine(unittest.TestCase):
    def test_1252(self):
        teste_windows.comum.em_pagina(self, 1252)


if __name__ == "__main__":
    teste_windows.main()
