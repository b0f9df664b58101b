"""A conversão como um usuário a escreveria em Python, para comparar."""

import os

os.makedirs("entrada", exist_ok=True)
os.makedirs("saida", exist_ok=True)
for nome in os.listdir("entrada"):
    origem = os.path.join("entrada", nome)
    if not os.path.isfile(origem) or not nome.lower().endswith(".txt"):
        continue
    with open(origem, encoding="utf-8", newline=None) as f:
        texto = f.read()
    destino = os.path.join("saida", nome)
    with open(destino, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(texto)
    print(f"Convertido: {nome} → {destino}")
print("Conversão concluída. Certifique-se de colocar os arquivos UTF-8 na pasta 'entrada'.")
