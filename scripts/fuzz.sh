#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang++ with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, a CMake project of its own) into
# build-fuzz/ and runs each target for the given number of seconds, starting
# from its committed corpus in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh          # 300 seconds per target
#   scripts/fuzz.sh 5        # 5 seconds per target: the short run of scripts/test.sh
#   scripts/fuzz.sh 600 shift  # one target (or several) only
#
# Inputs the fuzzer finds go to build-fuzz/work/<target>/ (kept between runs,
# never into the committed corpus). A crash or a failed invariant fails the
# script; the input that caused it is kept in build-fuzz/artifacts/<target>/
# and can be replayed with build-fuzz/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [seconds per target [target...]]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
only=("$@")
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is needed (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 2
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S fuzz -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build-fuzz -j "${PLANSET_JOBS:-$(nproc)}"

export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
failed=()
while read -r target; do
  [ -n "$target" ] || continue
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $target "* ]]; then continue; fi
  work="build-fuzz/work/$target"
  artifacts="build-fuzz/artifacts/$target"
  log="build-fuzz/$target.log"
  mkdir -p "$work" "$artifacts"
  if "build-fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$target" \
      >"$log" 2>&1; then
    echo "fuzz: $target: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || true) in ${seconds} s, no crash"
  else
    echo "fuzz: $target: FAILED (log $log, input in $artifacts/)" >&2
    grep -E 'invariant failed|ERROR|runtime error|SUMMARY' "$log" | head -5 >&2 || true
    failed+=("$target")
  fi
done <build-fuzz/targets.txt

if ((${#failed[@]})); then
  echo "fuzz: crashes in: ${failed[*]}" >&2
  exit 1
fi
