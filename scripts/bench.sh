#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all; each prints
# "bench: <name> <value> (goal <goal>)" lines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMOK_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
for b in "$dir"/bench/bench_*; do
  [ -x "$b" ] && QT_QPA_PLATFORM=offscreen "$b"
done
