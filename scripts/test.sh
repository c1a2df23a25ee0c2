#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
#   BRELMOK_SANITIZE=1  builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   BUILD_DIR=...       build folder (default: build, or build-asan when sanitizing)
set -euo pipefail
cd "$(dirname "$0")/.."

# Wall time of each phase, printed at the end.
fases=()
inicio=$SECONDS
fase() {
  fases+=("$(printf '%-10s %4d s' "$1" $((SECONDS - inicio)))")
  inicio=$SECONDS
}
nucleos=$(nproc)

bash scripts/install-deps.sh
fase pacotes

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
fase configurar
cmake --build "$dir" -j"$nucleos"
fase compilar

# The CUPS queue the printing test prints on. Where it cannot be made the test
# skips, except under CI=true, where the script fails the run.
saida_cups=$(bash scripts/cups-teste.sh | sed -n 's/^BRELMOK_CUPS_SAIDA=//p')
if [ -n "$saida_cups" ]; then export BRELMOK_CUPS_SAIDA=$saida_cups; fi

cd "$dir"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$nucleos" --timeout 900 || status=$?
fase testes
echo "Tempo de cada fase ($nucleos núcleos):"
printf '  %s\n' "${fases[@]}"
exit "$status"
