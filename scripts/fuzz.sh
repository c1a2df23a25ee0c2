#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, with clang) and runs each on a copy of
# its seed corpus (fuzz/corpus/<name>/), so the repository is never touched.
# New corpus entries and any crash, leak or timeout input stay in the build
# folder. Exits non-zero on any finding.
#   FUZZ_SECONDS=60   how long each target runs
#   FUZZ_DIR=...      build folder (default: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=${FUZZ_DIR:-build-fuzz}
segundos=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S fuzz -B "$dir" -G Ninja
cmake --build "$dir" -j"$(nproc)"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for alvo in arquivocontagem diario; do
  corpus="$dir/corpus/$alvo"
  artefatos="$(cd "$dir" && pwd)/artifacts/$alvo"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artefatos"
  cp fuzz/corpus/"$alvo"/* "$corpus"/
  echo "== fuzz_$alvo for ${segundos}s (corpus $corpus, findings in $artefatos)"
  "$dir/fuzz_$alvo" -max_total_time="$segundos" -rss_limit_mb=2048 -timeout=25 \
    -artifact_prefix="$artefatos/" "$corpus"
done
