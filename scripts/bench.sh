#!/usr/bin/env bash
# Builds the benchmarks in Release mode into build-bench/ and runs them; the
# figures are printed (bench/README.md says what each one measures).
# Arguments go to the runner, for example:
#   scripts/bench.sh                      # everything, as in bench/README.md
#   scripts/bench.sh --only tools --no-disk
#   scripts/bench.sh --quick              # small data, to try it out
#   scripts/bench.sh --file-layer         # the file layer's figures, tmpfs, a few minutes
#   PLANSET_BENCH_ONLY=calls,stop scripts/bench.sh   # the same as --only calls,stop
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PLANSET_BENCH_BUILD:-build-bench}"

# --file-layer: the shift and the re-registration beside the plain rewrite,
# their system calls a file and the time from Ctrl+C to the end of a run, on
# tmpfs only, the data at full size (a few minutes on a quiet machine). A
# Windows build (build-win/, scripts/test-windows.sh) adds the stop under
# wine.
if [ "${1:-}" = "--file-layer" ]; then
  shift
  set -- --only tools,reregister,calls,stop --no-disk "$@"
  if [ -z "${PLANSET_BENCH_WINE_CLI:-}" ] && [ -f build-win/cli/planset-cli.exe ] && command -v wine >/dev/null; then
    export PLANSET_BENCH_WINE_CLI="$PWD/build-win/cli/planset-cli.exe"
    export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  fi
elif [ -n "${PLANSET_BENCH_ONLY:-}" ]; then
  set -- --only "$PLANSET_BENCH_ONLY" "$@"
fi

# What the build needs; scripts/setup.sh installs it when something is missing.
for p in cmake ninja-build g++ qt6-base-dev libgl-dev libcli11-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    scripts/setup.sh
    break
  fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLANSET_BUILD_TESTS=OFF -DPLANSET_BUILD_BENCH=ON
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLANSET_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target planset_bench -j "${PLANSET_JOBS:-$(nproc)}"
exec "$build/bench/planset_bench" "$@"
