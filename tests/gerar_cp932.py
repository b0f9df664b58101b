"""Escreve o que os codecs do Python dizem da cp932, para os testes da
codificação de dois bytes (teste_dois_bytes.cpp): uma linha por byte inicial
("i 81"), por sequência de um ou dois bytes que se decodifica num caractere
do plano básico ("d 8140 3000") e por caractere que se codifica sem erro
("c 3000 8140")."""
import sys

linhas = []
for b in range(256):
    try:
        bytes([b]).decode("cp932")
    except UnicodeDecodeError:
        linhas.append(f"i {b:02X}")
        for segundo in range(1, 256):
            try:
                c = bytes([b, segundo]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(c) == 1 and ord(c) <= 0xFFFF:
                linhas.append(f"d {b:02X}{segundo:02X} {ord(c):04X}")
        continue
    c = bytes([b]).decode("cp932")
    if len(c) == 1:
        linhas.append(f"d {b:02X} {ord(c):04X}")
for cp in range(0x10000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    try:
        s = chr(cp).encode("cp932")
    except UnicodeEncodeError:
        continue
    linhas.append(f"c {cp:04X} {s.hex().upper()}")
with open(sys.argv[1], "w") as f:
    f.write("\n".join(linhas) + "\n")
