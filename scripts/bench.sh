#!/usr/bin/env bash
# Builds the benchmarks in Release mode into build-bench/ and runs them; the
# figures are printed (bench/README.md says what each one measures).
# Arguments go to the runner, for example:
#   scripts/bench.sh                      # everything, as in bench/README.md
#   scripts/bench.sh --only tools --no-disk
#   scripts/bench.sh --quick              # small data, to try it out
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PLANSET_BENCH_BUILD:-build-bench}"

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
