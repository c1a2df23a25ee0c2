#!/usr/bin/env python3
"""Parses every statement written by brelmok-comandos-tsql (and the statement
table's dump) with `sqlfluff parse --dialect tsql` and fails on any segment the
grammar cannot parse, naming the statement and showing the segment.

  verificar_tsql.py --permitidos LISTA PASTA [PASTA...]

Each PASTA holds comandos/*.sql (one statement a file, "-- nome: ..." lines
first) and may hold grande/*.sql: files above sqlfluff's default size limit,
the only ones parsed with the limit raised. Statements with the same text are
parsed once. LISTA: the allowed constructs, one a line,
"statement name (fnmatch pattern) | regular expression over the segment | reason".
"""
import argparse
import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

CONFIG = "[sqlfluff]\ndialect = tsql\ntemplater = raw\n"
# Files above 20 kB (sqlfluff skips them by default): batches of a large
# development script (brelmok-devdb --tsql --produtos N).
CONFIG_GRANDE = CONFIG + "large_file_skip_byte_limit = 400000\n"


def ler_permitidos(caminho):
    entradas = []
    with open(caminho, encoding="utf-8") as f:
        for n, linha in enumerate(f, 1):
            linha = linha.strip()
            if not linha or linha.startswith("#"):
                continue
            partes = [p.strip() for p in linha.split("|", 2)]
            if len(partes) != 3 or not all(partes):
                sys.exit(f"{caminho}:{n}: esperado 'comando | construção | motivo'")
            entradas.append({"nome": partes[0], "re": re.compile(partes[1]), "motivo": partes[2], "usada": False})
    return entradas


def ler_comando(caminho):
    with open(caminho, encoding="utf-8") as f:
        texto = f.read()
    nomes = re.findall(r"^-- nome: (.*)$", texto, re.M)
    corpo = "\n".join(l for l in texto.split("\n") if not l.startswith("-- nome: ") and not re.match(r"-- @P\d+ = ", l))
    return nomes or [os.path.basename(caminho)], corpo


def texto_de(no):
    """The raw text of a parse-tree node."""
    if isinstance(no, str):
        return no
    if isinstance(no, list):
        return "".join(texto_de(x) for x in no)
    if isinstance(no, dict):
        return "".join(texto_de(v) for v in no.values())
    return ""


def nao_analisaveis(no, achados):
    if isinstance(no, dict):
        for chave, valor in no.items():
            if chave == "unparsable":
                achados.append(texto_de(valor))
            else:
                nao_analisaveis(valor, achados)
    elif isinstance(no, list):
        for x in no:
            nao_analisaveis(x, achados)
    return achados


def sqlfluff(*args):
    return subprocess.run(["sqlfluff", "parse", "--dialect", "tsql", "--templater", "raw", *args],
                          capture_output=True, text=True, encoding="utf-8")


def analisar_pasta(pasta):
    r = sqlfluff("--format", "json", "--nocolor", pasta)
    try:
        saida = json.loads(r.stdout)
    except json.JSONDecodeError:
        sys.exit(f"sqlfluff não produziu JSON para {pasta} (código {r.returncode}):\n{r.stdout[-2000:]}\n{r.stderr[-2000:]}")
    return {os.path.basename(f["filepath"]): f["segments"] for f in saida}


def violacoes(caminho):
    """What sqlfluff says of a statement it could not parse at all, each
    message with the text from the place it names."""
    r = sqlfluff("--nocolor", caminho)
    with open(caminho, encoding="utf-8") as f:
        linhas = f.read().split("\n")
    achados = []
    for l in r.stdout.splitlines():
        m = re.match(r"\s*L:\s*(\d+)\s*\|\s*P:\s*(\d+)\s*\|\s*PRS\s*\|\s*(.*)", l)
        if m:
            linha, pos = int(m.group(1)), int(m.group(2))
            trecho = linhas[linha - 1][pos - 1:] if 0 < linha <= len(linhas) else ""
            achados.append(f"{trecho}   <- linha {linha}, posição {pos}: {m.group(3).strip()}")
    return achados or [r.stdout.strip()[-500:]]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--permitidos", required=True)
    ap.add_argument("--processos", type=int, default=os.cpu_count() or 1)
    ap.add_argument("pastas", nargs="+")
    a = ap.parse_args()
    inicio = time.monotonic()
    permitidos = ler_permitidos(a.permitidos)

    # Distinct texts, each with every name that sends it.
    distintos = {}  # (grande, corpo) -> nomes
    total = 0
    for pasta in a.pastas:
        for sub, grande in (("comandos", False), ("grande", True)):
            d = os.path.join(pasta, sub)
            if not os.path.isdir(d):
                continue
            for arq in sorted(os.listdir(d)):
                if arq.endswith(".sql"):
                    nomes, corpo = ler_comando(os.path.join(d, arq))
                    total += 1
                    distintos.setdefault((grande, corpo), []).extend(nomes)
    if not total:
        sys.exit("nenhum comando encontrado em " + ", ".join(a.pastas))

    trab = tempfile.mkdtemp(prefix="brelmok-tsql-")
    try:
        lotes = [os.path.join(trab, f"lote{i}") for i in range(max(1, a.processos))]
        pasta_grande = os.path.join(trab, "grande")
        for p in lotes + [pasta_grande]:
            os.makedirs(p)
            with open(os.path.join(p, ".sqlfluff"), "w") as f:
                f.write(CONFIG_GRANDE if p == pasta_grande else CONFIG)
        arquivos = {}  # path -> nomes
        # Longest first, dealt in turn, so the batches take about as long.
        ordem = sorted(distintos.items(), key=lambda kv: -len(kv[0][1]))
        for i, ((grande, corpo), nomes) in enumerate(ordem):
            p = pasta_grande if grande else lotes[i % len(lotes)]
            caminho = os.path.join(p, f"{i:04d}.sql")
            with open(caminho, "w", encoding="utf-8") as f:
                f.write(corpo)
            arquivos[caminho] = nomes

        pastas = [p for p in lotes + [pasta_grande] if len(os.listdir(p)) > 1]
        with ThreadPoolExecutor(max_workers=max(1, a.processos)) as ex:
            resultados = dict(zip(pastas, ex.map(analisar_pasta, pastas)))

        falhas = []
        for caminho, nomes in arquivos.items():
            arvores = resultados[os.path.dirname(caminho)]
            base = os.path.basename(caminho)
            if base not in arvores:
                falhas.append((nomes, ["não analisado (acima de large_file_skip_byte_limit?)"]))
                continue
            arvore = arvores[base]
            achados = violacoes(caminho) if arvore is None else nao_analisaveis(arvore, [])
            restantes = []
            for seg in achados:
                entrada = next((e for e in permitidos
                                if e["re"].search(seg) and any(fnmatch.fnmatchcase(n, e["nome"]) for n in nomes)), None)
                if entrada:
                    entrada["usada"] = True
                else:
                    restantes.append(seg)
            if restantes:
                falhas.append((nomes, restantes))
    finally:
        shutil.rmtree(trab, ignore_errors=True)

    duracao = time.monotonic() - inicio
    for nomes, segs in falhas:
        print(f"NÃO ANALISÁVEL: {nomes[0]}" + (f" (também {', '.join(nomes[1:4])}{'...' if len(nomes) > 4 else ''})" if len(nomes) > 1 else ""))
        for s in segs:
            s = " ".join(s.split())
            print(f"    {s[:400]}{'...' if len(s) > 400 else ''}")
    for e in permitidos:
        if not e["usada"]:
            print(f"aviso: a entrada permitida '{e['nome']} | {e['re'].pattern}' não foi usada")
    print(f"{total} comandos ({len(distintos)} textos distintos) analisados pela gramática T-SQL em {duracao:.0f} s; "
          f"{len(falhas)} com trechos não analisáveis fora da lista permitida")
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
