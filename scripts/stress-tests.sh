#!/usr/bin/env bash
# The test suite under load, to show that no test depends on timing. Not run
# by CI (it takes hours on a small machine).
#
#   scripts/stress-tests.sh [RUNS]     # RUNS fresh-clone runs of .ci/run (5)
#
# While a second clone of the project is built again and again with every
# core (nice, in build-stress/load/), it
#   1. runs the window tests 20 times over in build/ (ctest -L ui
#      --repeat until-fail:20; build/ must have been built), then
#   2. clones the repository afresh RUNS times (build-stress/run-N/) and runs
#      .ci/run in each clone, one after another.
# It stops at the first failure; each run's log is build-stress/run-N.log.
# Each .ci/run starts with descriptors 3-14 open, as a CI runner may leave
# them (a pipe among them, as a runner's log): a test that takes a descriptor
# number for granted, or a child left holding one, shows here.
#
# PLANSET_STRESS_SOURCE  the repository to clone (default: this one); every
#                        run is of the commit its HEAD names at the start,
#                        whatever is pushed there meanwhile
# PLANSET_STRESS_LOAD_JOBS  the load build's jobs (default: every core; 0: no
#                        load build of its own, when the machine is loaded
#                        anyway)
# PLANSET_JOBS           passed on to .ci/run (its builds' and ctest's jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

runs="${1:-5}"
if ! [[ "$runs" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/stress-tests.sh [runs]" >&2
  exit 2
fi
source="${PLANSET_STRESS_SOURCE:-$root}"
loadJobs="${PLANSET_STRESS_LOAD_JOBS:-$(nproc)}"
work="$root/build-stress"
mkdir -p "$work"
commit=$(git -C "$source" rev-parse HEAD)
echo "stress: commit $(git -C "$source" log -1 --format='%h %s' "$commit" | cut -c1-100)"

# The load: the whole project built from scratch, over and over.
loadPid=""
stopLoad() {
  if [ -n "$loadPid" ]; then
    kill -- "-$loadPid" 2>/dev/null || true
    wait "$loadPid" 2>/dev/null || true
    loadPid=""
  fi
}
trap stopLoad EXIT
if [ "$loadJobs" -gt 0 ]; then
  rm -rf "$work/load"
  git clone -q "$source" "$work/load"
  git -C "$work/load" checkout -q "$commit"
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$work/load" -B "$work/load/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$work/load.log" 2>&1
  # Its own process group, so that it ends with all its compilers.
  set -m
  (
    while :; do
      nice cmake --build "$work/load/build" -j "$loadJobs" >>"$work/load.log" 2>&1 || true
      cmake --build "$work/load/build" --target clean >>"$work/load.log" 2>&1 || true
    done
  ) &
  loadPid=$!
  set +m
  echo "stress: load build with $loadJobs jobs (pid $loadPid)"
fi

echo "stress: window tests, 20 times over"
if ! QT_QPA_PLATFORM=offscreen ctest --test-dir build -L ui --output-on-failure \
    -j "${PLANSET_JOBS:-$(nproc)}" --timeout 600 --repeat until-fail:20 >"$work/ui.log" 2>&1; then
  echo "stress: window tests FAILED (log $work/ui.log)" >&2
  exit 1
fi
echo "stress: window tests passed 20 times over: $(grep -E 'tests passed' "$work/ui.log" | tail -1)"

for ((i = 1; i <= runs; ++i)); do
  clone="$work/run-$i"
  rm -rf "$clone"
  git clone -q "$source" "$clone"
  git -C "$clone" checkout -q "$commit"
  start=$(date +%s)
  # 3-13 on /dev/null, 14 the write end of a pipe drained by a cat.
  if (cd "$clone" && exec 3<>/dev/null 4<>/dev/null 5<>/dev/null 6<>/dev/null 7<>/dev/null \
      8<>/dev/null 9<>/dev/null 10<>/dev/null 11<>/dev/null 12<>/dev/null 13<>/dev/null \
      14> >(cat >/dev/null) && .ci/run) >"$work/run-$i.log" 2>&1; then
    echo "stress: run $i of $runs passed ($(($(date +%s) - start)) s, ended $(date -u +%H:%M) UTC, load $(cut -d' ' -f1-3 /proc/loadavg))"
    rm -rf "$clone"
  else
    echo "stress: run $i of $runs FAILED (log $work/run-$i.log, clone $clone)" >&2
    exit 1
  fi
done
echo "stress: $runs fresh-clone runs of .ci/run passed in a row"
