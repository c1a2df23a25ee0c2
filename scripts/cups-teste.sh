#!/usr/bin/env bash
# Prepares the print queue the printing test uses (test_cups): the local CUPS
# scheduler, started when none runs, and a queue "BrelmokPDF" whose cups-pdf
# backend writes every job as a PDF under /var/spool/cups-pdf/<user>.
# Needs root (or sudo without a password).
#
# Outside CI a machine where this cannot be done only loses that test, which
# then skips saying why; with CI=true any failure here fails the run.
# On success the last line says where the PDFs go: BRELMOK_CUPS_SAIDA=<folder>
set -uo pipefail
export LC_ALL=C  # the tools' answers are read below

fila=BrelmokPDF
base=/var/spool/cups-pdf
conf=/etc/cups/cups-pdf.conf

desistir() {
  echo "cups-teste: $*" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  echo "cups-teste: o teste de impressão pela fila $fila será pulado" >&2
  exit 0
}

if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    exec sudo -n CI="${CI:-}" bash "$0" "$@"
  fi
  desistir "precisa ser root (ou sudo sem senha) para configurar o CUPS"
fi

for programa in cupsd lpadmin lpstat lpinfo; do
  command -v "$programa" >/dev/null || desistir "$programa não encontrado (pacotes cups e cups-bsd)"
done
[ -x /usr/lib/cups/backend/cups-pdf ] || desistir "backend cups-pdf ausente (pacote printer-driver-cups-pdf)"
[ -f "$conf" ] || desistir "$conf ausente (pacote printer-driver-cups-pdf)"

# cups-pdf writes into the submitting user's folder; a fixed place under the
# spool instead of ${HOME}/PDF, so the test knows where to look whoever runs it.
if ! grep -qx "Out $base/\${USER}" "$conf"; then
  sed -i -E '/^[[:space:]]*#?[[:space:]]*Out[[:space:]]/d' "$conf"
  echo "Out $base/\${USER}" >>"$conf"
fi
mkdir -p "$base"

# No systemd in containers and CI runners: the scheduler is started directly
# (it detaches by itself) when none answers.
rodando() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
if ! rodando; then
  cupsd || desistir "o cupsd não iniciou"
  for _ in $(seq 1 50); do
    rodando && break
    sleep 0.2
  done
  rodando || desistir "o cupsd não responde"
fi

if ! lpstat -p "$fila" >/dev/null 2>&1; then
  modelo=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt\.ppd/ {print $1; exit}')
  [ -n "$modelo" ] || modelo=$(lpinfo -m 2>/dev/null | awk 'tolower($0) ~ /cups-pdf/ {print $1; exit}')
  if [ -n "$modelo" ]; then
    lpadmin -p "$fila" -E -v cups-pdf:/ -m "$modelo" || desistir "lpadmin não criou a fila $fila"
  else
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -1)
    [ -n "$ppd" ] || desistir "PPD do cups-pdf não encontrado"
    lpadmin -p "$fila" -E -v cups-pdf:/ -P "$ppd" || desistir "lpadmin não criou a fila $fila"
  fi
fi
# PDF jobs reach cups-pdf as PostScript. Ghostscript's conversion turns the
# fonts Qt embeds into Type 3 fonts whose text no longer reads back;
# pdftocairo's keeps it, so the PDF written can be checked as text.
lpadmin -p "$fila" -o pdftops-renderer-default=pdftocairo || desistir "lpadmin não configurou a fila $fila"
cupsenable "$fila" 2>/dev/null || true
cupsaccept "$fila" 2>/dev/null || true
lpstat -p "$fila" >/dev/null 2>&1 || desistir "a fila $fila não aparece em lpstat"

echo "cups-teste: fila $fila pronta" >&2
echo "BRELMOK_CUPS_SAIDA=$base/${SUDO_USER:-$(id -un)}"
