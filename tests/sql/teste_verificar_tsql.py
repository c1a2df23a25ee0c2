#!/usr/bin/env python3
"""The T-SQL check fails on what the grammar rejects, naming the statement and
showing the segment, and lets through only the allowed constructs of the
statements their entries name.

  teste_verificar_tsql.py verificar_tsql.py
"""
import os
import subprocess
import sys
import tempfile

BINARIO = "Insert Into ProgramasVostrel Values (6, N'2.0.2.90', 0x4D5A90, 1)"
PERMITE_BINARIO = r"devdb.* | ^,?\s*0x[0-9A-Fa-f]+\s*,?\s*\w*$ | binary constants 0x...: Constants (Transact-SQL)" + "\n"

# (name, statement, allow list, expected exit code, texts the output must show)
CASOS = [
    ("erro-conhecido", "Select * From Produto With (Nolockk", "", 1, ["erro-conhecido", "Nolockk"]),
    ("valido", "Select nrQtdReal From Produto With (Nolock) Where cdProduto = @P1", "", 0, ["0 com trechos"]),
    ("devdb.script", BINARIO, PERMITE_BINARIO, 0, ["0 com trechos"]),
    ("update.publish", BINARIO, PERMITE_BINARIO, 1, ["update.publish", "0x4D5A90"]),
]


def main():
    verificador = sys.argv[1]
    falhas = 0
    for nome, sql, permitidos, codigo, mostrar in CASOS:
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "comandos"))
            with open(os.path.join(d, "comandos", "c.sql"), "w", encoding="utf-8") as f:
                f.write(f"-- nome: {nome}\n{sql}\n")
            lista = os.path.join(d, "permitidos.txt")
            with open(lista, "w", encoding="utf-8") as f:
                f.write(permitidos)
            r = subprocess.run([sys.executable, verificador, "--permitidos", lista, d], capture_output=True, text=True)
        saida = r.stdout + r.stderr
        faltam = [m for m in mostrar if m not in saida]
        if r.returncode != codigo or faltam:
            falhas += 1
            print(f"FALHOU {nome}: código {r.returncode} (esperado {codigo}), faltam {faltam}\n{saida}")
        else:
            print(f"ok {nome}")
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
