#!/usr/bin/env bash
# Builds the logic library, planset-cli and the tests of every directory of
# tests/ but the window tests (the logic tests, and the command-line and
# fault tests, which run planset-cli as a process and are the heaviest users
# of the file layer) with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them. Any finding fails the script; in a
# planset-cli that a test started it ends that run by abort, which the test
# sees as a failed run. Run by scripts/test.sh.
#
#   scripts/sanitize.sh            # AddressSanitizer and UndefinedBehaviorSanitizer, build-asan/
#   scripts/sanitize.sh --thread   # ThreadSanitizer instead, build-tsan/ (not run by test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=ON label=sanitizers
build="${PLANSET_ASAN_BUILD:-build-asan}"
if [ "${1:-}" = "--thread" ]; then
  kind=thread label=ThreadSanitizer
  build="${PLANSET_TSAN_BUILD:-build-tsan}"
fi
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
# Warnings are not errors here: g++ 12 gives false "may be used
# uninitialized" alarms inside libstdc++ (<regex>, <functional>) when the
# sanitizers instrument it; the strict build (build/) is the warnings' check.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake -S . -B "$build" -DPLANSET_BUILD_UI=OFF -DPLANSET_SANITIZE="$kind" -DPLANSET_WERROR=OFF >/dev/null
# Each tests/<dir>/ builds planset_<dir>_tests.
tests=()
for dir in tests/*/CMakeLists.txt; do
  dir="$(basename "$(dirname "$dir")")"
  [ "$dir" = ui ] || tests+=("$dir")
done
targets=()
for t in "${tests[@]}"; do targets+=(--target "planset_${t}_tests"); done
cmake --build "$build" -j "${PLANSET_JOBS:-$(nproc)}" "${targets[@]}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# GDAL's own set-up takes two of its mutexes in both orders (GDALAllRegister
# beside the drivers' first use): a report inside GDAL, not of this program.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 suppressions=$PWD/scripts/tsan-suppressions.txt}"
for t in "${tests[@]}"; do
  echo "== $t ($label)"
  "$build/tests/$t/planset_${t}_tests" --gtest_brief=1
done
