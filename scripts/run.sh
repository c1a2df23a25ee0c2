#!/usr/bin/env bash
# Builds Brelmok and starts it on the embedded demo database.
# First run: installs the Debian packages, builds, creates build/bin/brelmok-demo.db
# and build/bin/ConfSQL.ini. Later runs rebuild what changed and keep both files
# (delete ConfSQL.ini to be asked for another connection).
set -euo pipefail

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$raiz/build"
bin="$build/bin"

bash "$raiz/scripts/install-deps.sh"

cmake -S "$raiz" -B "$build" -G Ninja
cmake --build "$build" -j"$(nproc)" --target brelmok brelmok-devdb brelmok-confsql

banco="$bin/brelmok-demo.db"
if [ ! -f "$banco" ]; then
  echo "Criando o banco de demonstração $banco"
  "$bin/brelmok-devdb" --sqlite "$banco"
  [ -f "$banco" ] || { echo "brelmok-devdb não criou $banco" >&2; exit 1; }
fi

if [ ! -f "$bin/ConfSQL.ini" ]; then
  # The string goes through standard input, not the command line.
  printf 'Provider=SQLite;Data Source=%s\n' "$(realpath "$banco")" | "$bin/brelmok-confsql" "$bin"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem tela (DISPLAY vazio): iniciando sob xvfb-run." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$bin/Brelmok"
fi
exec "$bin/Brelmok"
