#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
#   BRELMOK_SANITIZE=1  builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   BUILD_DIR=...       build folder (default: build, or build-asan when sanitizing)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

san=${BRELMOK_SANITIZE:-0}
if [ "$san" = 1 ]; then
  dir=${BUILD_DIR:-build-asan}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELMOK_SANITIZE=ON
else
  dir=${BUILD_DIR:-build}
  cmake -S . -B "$dir" -G Ninja
fi
cmake --build "$dir" -j2

# The CUPS queue the printing test prints on. Where it cannot be made the test
# skips, except under CI=true, where the script fails the run.
saida_cups=$(bash scripts/cups-teste.sh | sed -n 's/^BRELMOK_CUPS_SAIDA=//p')
if [ -n "$saida_cups" ]; then export BRELMOK_CUPS_SAIDA=$saida_cups; fi

cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 900
