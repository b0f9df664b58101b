#!/usr/bin/env python3
"""Gera o corpus da medição, sempre o mesmo byte a byte (semente fixa).

Cada caso é uma pasta de trabalho com a sua "entrada" e a sua "saida":

  grande/    um arquivo de 256 MiB com fins de linha CR LF, como os editores
             do Windows gravam;
  dobro/     o mesmo texto duas vezes (512 MiB), para ver se o custo cresce
             em linha reta com o tamanho;
  pequenos/  20 000 arquivos de 200 B a 4 KiB, com LF ou CR LF;
  denso/     64 MiB cheios de caracteres de dois e três bytes;
  japones/   128 MiB de japonês com CR LF (kanji, kana, katakana de meia
             largura, pontuação e um pouco de ASCII), todo caractere com
             equivalente na página 932: o caso do .exe sob o Wine com ela.

O texto é português com cerca de 8 % de bytes fora do ASCII, e todo
caractere tem equivalente em windows-1252. Um corpus já gerado pela mesma
versão deste arquivo não é gerado de novo.
"""

import argparse
import hashlib
import pathlib
import random
import shutil

MIB = 1 << 20

PALAVRAS_ASCII = """
a o os as de do da dos das em no na nos nas um uma uns umas que se por para com
sem sobre entre como mais muito pouco ele ela eles elas nos seu sua seus suas
casa tempo dia ano anos vida mundo homem mulher cidade trabalho parte lugar
governo empresa grupo caso ponto forma agua terra porta mesa livro carta rio mar
sol noite tarde manha hora semana mes valor conta preco mercado banco escola
aluno professor texto arquivo pasta linha nome dado dados sistema programa
ser estar ter fazer dizer poder ir ver dar saber querer chegar passar ficar
deixar parecer levar seguir encontrar chamar vir pensar sair voltar tomar
conhecer viver sentir criar falar trazer lembrar acabar comprar vender abrir
grande pequeno novo velho bom mau alto baixo longo curto certo claro simples
primeiro segundo outro mesmo cada todo toda todos todas ainda depois antes
sempre nunca hoje ontem amanha aqui ali onde quando porque assim bem mal
""".split()

PALAVRAS_ACENTUADAS = """
não são então também já até após através está estão você vocês é há
ação ações informação informações situação educação atenção população
condição relação produção função questão opinião decisão razão coração
irmão mão pão chão mãe cães alemães órgão órgãos
país países índice índices último única público pública política
história memória área série espécie prática música número período
mês português português portuguesa japonês inglês francês três
você café avó avô só nós pó dó cipó após
água pássaro lâmpada câmera âmbito português têm vêm lê crê
céu réu véu pé fé é até sé
fácil difícil útil possível impossível nível móvel automóvel
início início início próximo máximo mínimo médio médico técnico
econômico econômica acadêmico científico específico crítico óbvio
saúde raízes conteúdo juízo baú
à às àquele àquela
coração sabiá maracujá jacaré crachá
""".split()

SINAIS = ["“", "”", "‘", "’", "—", "–", "…", "€", "º", "ª", "«", "»", "§", "°"]


def frase(aleatorio: random.Random) -> str:
    n = aleatorio.randint(5, 18)
    palavras = []
    for _ in range(n):
        if aleatorio.random() < 0.21:
            palavras.append(aleatorio.choice(PALAVRAS_ACENTUADAS))
        else:
            palavras.append(aleatorio.choice(PALAVRAS_ASCII))
        if aleatorio.random() < 0.06:
            palavras[-1] += ","
    sorte = aleatorio.random()
    if sorte < 0.03:
        palavras.insert(aleatorio.randrange(len(palavras)), f"{aleatorio.randint(1, 999)},{aleatorio.randint(0, 99):02d} €")
    elif sorte < 0.06:
        i = aleatorio.randrange(len(palavras))
        palavras[i] = "“" + palavras[i] + "”"
    elif sorte < 0.08:
        palavras.insert(aleatorio.randrange(len(palavras)), "—")
    texto = " ".join(palavras).rstrip(",")
    return texto[0].upper() + texto[1:] + aleatorio.choice([".", ".", ".", "?", "!", ";", ":"])


def linhas_portugues(aleatorio: random.Random, quantas: int) -> list[bytes]:
    """Um repertório de linhas (parágrafos de uma a cinco frases), em UTF-8."""
    linhas = []
    for _ in range(quantas):
        if aleatorio.random() < 0.08:
            linhas.append(b"")
            continue
        k = aleatorio.randint(1, 5)
        linhas.append(" ".join(frase(aleatorio) for _ in range(k)).encode("utf-8"))
    return linhas


def texto_de_tamanho(aleatorio: random.Random, repertorio: list[bytes], tamanho: int, fim: bytes) -> bytes:
    """Linhas do repertório até `tamanho` bytes exatos; a última linha é
    completada com letras ASCII, sem cortar caractere algum."""
    partes = []
    total = 0
    linha_media = 100  # só decide o tamanho de cada lote sorteado
    while True:
        lote = aleatorio.choices(repertorio, k=max(1, (tamanho - total) // linha_media))
        for linha in lote:
            if total + len(linha) + len(fim) > tamanho:
                falta = tamanho - total
                partes.append(b"fim" * (falta // 3) + b"." * (falta % 3))
                return b"".join(partes)
            partes.append(linha)
            partes.append(fim)
            total += len(linha) + len(fim)


def texto_denso(aleatorio: random.Random, tamanho: int) -> bytes:
    """Palavras feitas quase só de caracteres de dois e três bytes."""
    letras = list("áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÇ") + SINAIS + ["€", "—", "–", "“", "”"]
    palavras = ["".join(aleatorio.choice(letras) for _ in range(aleatorio.randint(2, 9))) for _ in range(5000)]
    linhas = []
    for _ in range(20000):
        linhas.append(" ".join(aleatorio.choice(palavras) for _ in range(aleatorio.randint(3, 20))).encode("utf-8"))
    return texto_de_tamanho(aleatorio, linhas, tamanho, b"\n")


PALAVRAS_JAPONESAS = """
東京 大阪 日本 天気 晴れ 雨 漢字 仮名 文章 変換 文字 番号 会社 学校 先生 学生
電話 時間 今日 明日 昨日 午前 午後 週末 毎日 仕事 会議 資料 説明 確認 連絡
です ます した ません でした ください これ それ あれ どこ だれ なに ひらがな
カタカナ テキスト ファイル フォルダ データ システム プログラム メール サーバ
ｶﾀｶﾅ ﾃｷｽﾄ ﾃﾞｰﾀ ﾌｧｲﾙ ｼｽﾃﾑ
UTF-8 Windows 2026年 12月 16日 100円 ID OK
""".split()

SINAIS_JAPONESES = ["、", "。", "「", "」", "・", "（", "）", "！", "？", "｡", "､"]


def texto_japones(aleatorio: random.Random, tamanho: int) -> bytes:
    """Linhas de palavras japonesas e pontuação, com CR LF."""
    linhas = []
    for _ in range(20000):
        partes = []
        for _ in range(aleatorio.randint(4, 30)):
            partes.append(aleatorio.choice(PALAVRAS_JAPONESAS))
            if aleatorio.random() < 0.3:
                partes.append(aleatorio.choice(SINAIS_JAPONESES))
        linha = "".join(partes)
        linha.encode("cp932")  # todo caractere tem equivalente
        linhas.append(linha.encode("utf-8"))
    return texto_de_tamanho(aleatorio, linhas, tamanho, b"\r\n")


def fracao_nao_ascii(dados: bytes) -> float:
    return len(dados.translate(None, bytes(range(0x80)))) / len(dados)


def preparar_pasta(raiz: pathlib.Path, caso: str) -> pathlib.Path:
    pasta = raiz / caso
    if pasta.exists():
        shutil.rmtree(pasta)
    (pasta / "entrada").mkdir(parents=True)
    (pasta / "saida").mkdir()
    return pasta / "entrada"


def gerar(raiz: pathlib.Path) -> None:
    aleatorio = random.Random(20261215)
    repertorio = linhas_portugues(aleatorio, 60000)

    grande = texto_de_tamanho(aleatorio, repertorio, 256 * MIB, b"\r\n")
    (preparar_pasta(raiz, "grande") / "grande.txt").write_bytes(grande)
    with open(preparar_pasta(raiz, "dobro") / "dobro.txt", "wb") as f:
        f.write(grande)
        f.write(grande)
    print(f"grande.txt: {fracao_nao_ascii(grande):.1%} de bytes fora do ASCII")
    del grande

    entrada = preparar_pasta(raiz, "pequenos")
    for i in range(20000):
        tamanho = aleatorio.randint(200, 4096)
        fim = aleatorio.choice([b"\n", b"\r\n"])
        (entrada / f"nota_{i:05d}.txt").write_bytes(texto_de_tamanho(aleatorio, repertorio, tamanho, fim))

    denso = texto_denso(aleatorio, 64 * MIB)
    (preparar_pasta(raiz, "denso") / "denso.txt").write_bytes(denso)
    print(f"denso.txt: {fracao_nao_ascii(denso):.1%} de bytes fora do ASCII")
    del denso

    japones = texto_japones(aleatorio, 128 * MIB)
    (preparar_pasta(raiz, "japones") / "japones.txt").write_bytes(japones)
    print(f"japones.txt: {fracao_nao_ascii(japones):.1%} de bytes fora do ASCII")


def main() -> None:
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("raiz", type=pathlib.Path, help="pasta onde ficam os casos")
    raiz = argumentos.parse_args().raiz
    versao = hashlib.sha256(pathlib.Path(__file__).read_bytes()).hexdigest()
    marca = raiz / "versao_corpus"
    if marca.exists() and marca.read_text() == versao:
        print(f"corpus em {raiz} já gerado por esta versão")
        return
    raiz.mkdir(parents=True, exist_ok=True)
    marca.unlink(missing_ok=True)
    gerar(raiz)
    marca.write_text(versao)


if __name__ == "__main__":
    main()
