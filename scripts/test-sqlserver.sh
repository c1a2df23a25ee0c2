#!/usr/bin/env bash
# The cases that run on a real SQL Server, against the one given:
#   bash scripts/test-sqlserver.sh "Driver=FreeTDS;Server=HOST;Port=1433;UID=USER;PWD=PASSWORD;TDS_Version=7.4"
# Each run makes a database of its own on that server (brelmok_teste_<pid>_<time>),
# from the development script, and drops it at the end. The login needs the
# right to create databases and a day-first language (Português (Brasil) or
# British): the program sends days as dd/mm/yyyy text.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "uso: $0 \"Driver=FreeTDS;Server=...;Port=1433;UID=...;PWD=...;TDS_Version=7.4\"" >&2
  exit 2
fi
bash scripts/install-deps.sh
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja
cmake --build "$dir" -j"$(nproc)" --target test_sqlserver test_statements brelmok-devdb
export BRELMOK_TESTE_SQLSERVER="$1"
export QT_QPA_PLATFORM=offscreen
export BRELMOK_DEVDB="$PWD/$dir/bin/brelmok-devdb"
status=0
"$dir/tests/sql/test_sqlserver" || status=1
"$dir/tests/sql/test_statements" --gtest_filter='*SqlServer_*' || status=1
exit "$status"
