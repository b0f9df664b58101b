#!/usr/bin/env python3
"""Gera src/texto/dobra_caixa_tabela.cpp, a tabela da dobra de caixa simples.

Lê o CaseFolding.txt do Unicode e guarda só as dobras simples (estados C e
S): cada caractere dobra num único caractere, como os nomes de arquivo
pedem. As dobras completas (F) e as turcas (T) ficam de fora.

As dobras viram faixas ordenadas, procuradas por busca binária: numa faixa,
cada código dobra para ele mais a mesma distância, seja em todos os códigos
dela (passo 1, como A..Z), seja em um sim, um não (passo 2, como os pares
maiúscula/minúscula seguidos de Ā..į). A saída só depende do arquivo lido.

Uso: python3 ferramentas/gerar_dobra_caixa.py [CaseFolding.txt] [saída]
(por omissão, /usr/share/unicode/CaseFolding.txt e src/texto/dobra_caixa_tabela.cpp).
"""

import re

from tabela_gerada import RAIZ, executar

DADOS_PADRAO = "/usr/share/unicode/CaseFolding.txt"
SAIDA_PADRAO = RAIZ / "src" / "texto" / "dobra_caixa_tabela.cpp"
COMANDO = "python3 ferramentas/gerar_dobra_caixa.py"


def ler_dobras(texto):
    """A versão do Unicode e as dobras simples, {código: dobra}."""
    primeira = texto.split("\n", 1)[0]
    achada = re.fullmatch(r"# CaseFolding-(\d+\.\d+\.\d+)\.txt\s*", primeira)
    if not achada:
        raise ValueError(f"primeira linha inesperada: {primeira!r}")
    dobras = {}
    for numero, linha in enumerate(texto.splitlines(), 1):
        dados = linha.split("#", 1)[0].strip()
        if not dados:
            continue
        campos = [c.strip() for c in dados.split(";")]
        if len(campos) < 3:
            raise ValueError(f"linha {numero} mal formada: {linha!r}")
        codigo, estado, destino = campos[0], campos[1], campos[2]
        if estado not in ("C", "S"):
            continue
        destino = destino.split()
        if len(destino) != 1:
            raise ValueError(f"linha {numero}: dobra simples com {len(destino)} caracteres")
        origem = int(codigo, 16)
        if origem in dobras:
            raise ValueError(f"linha {numero}: U+{origem:04X} dobrado duas vezes")
        dobras[origem] = int(destino[0], 16)
    return achada.group(1), dobras


def montar_faixas(dobras):
    """Faixas (início, fim, passo, distância) que cobrem exatamente as dobras.

    Uma faixa só junta dobras vizinhas na ordem dos códigos, então nenhum
    código entre dois de uma faixa de passo 2 dobra: as faixas não se
    sobrepõem e a busca binária pelo início acha a única possível.
    """
    faixas = []
    for codigo in sorted(dobras):
        distancia = dobras[codigo] - codigo
        if faixas:
            inicio, fim, passo, dist = faixas[-1]
            if dist == distancia:
                if inicio == fim and codigo - fim in (1, 2):
                    faixas[-1] = (inicio, codigo, codigo - fim, dist)
                    continue
                if inicio != fim and codigo - fim == passo:
                    faixas[-1] = (inicio, codigo, passo, dist)
                    continue
        faixas.append((codigo, codigo, 1, distancia))
    return faixas


def gerar(texto):
    versao, dobras = ler_dobras(texto)
    faixas = montar_faixas(dobras)
    linhas = [
        "// Gerado por ferramentas/gerar_dobra_caixa.py; não editar à mão.",
        f"// Origem: CaseFolding.txt do Unicode {versao}, dobras simples (estados C e S).",
        "// Para gerar de novo, na raiz do projeto:",
        f"//   {COMANDO} {DADOS_PADRAO}",
        f"// ({len(dobras)} dobras em {len(faixas)} faixas.)",
        '#include "texto/dobra_caixa_tabela.hpp"',
        "",
        "namespace nomes {",
        "",
        "namespace {",
        "",
        "// {início, fim, passo, distância}, uma faixa por linha.",
        "// clang-format off",
        "constexpr faixa_dobra faixas[] = {",
    ]
    for inicio, fim, passo, distancia in faixas:
        linhas.append(f"    {{0x{inicio:05X}, 0x{fim:05X}, {passo}, {distancia}}},")
    linhas += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "constinit const std::span<const faixa_dobra> faixas_dobra{faixas};",
        f'constinit const std::string_view versao_unicode_dobra{{"{versao}"}};',
        "",
        "}  // namespace nomes",
        "",
    ]
    return "\n".join(linhas)


def main():
    executar(__doc__, DADOS_PADRAO, SAIDA_PADRAO,
             lambda dados: gerar(dados.read_text(encoding="utf-8")))


if __name__ == "__main__":
    main()
