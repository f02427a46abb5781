#!/usr/bin/env bash
# Cross-builds the logic library, planset-cli and their tests for 64-bit
# Windows (mingw-w64, cmake/mingw-w64-x86_64.cmake) into build-win/ and runs
# the tests under wine: once under a Western ANSI code page (1252, from the
# locale en_US.UTF-8) and once under the Russian one (1251, ru_RU.UTF-8).
# The window program is not built (no Qt for Windows here). Called by
# scripts/test.sh; scripts/setup.sh installs what it needs.
#
# Everything wine keeps stays inside the build directory: the prefix
# (WINEPREFIX=build-win/wineprefix) and the two generated locales
# (LOCPATH=build-win/locale).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PLANSET_WINDOWS_BUILD:-build-win}"
jobs="${PLANSET_JOBS:-$(nproc)}"

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver localedef; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 2
  fi
done

mkdir -p "$build"
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs at the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$PWD/$build/locale"
for locale in en_US ru_RU; do
  if [ ! -d "$LOCPATH/$locale.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8"
  fi
done

# The prefix is made once (a few seconds; far longer on a slow machine);
# the build lists the tests by running them under wine, so it comes first.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  start=$SECONDS
  LC_ALL=en_US.UTF-8 wineboot -i >"$build/wineboot.log" 2>&1 || {
    echo "test-windows: wineboot failed (log $build/wineboot.log)" >&2
    exit 1
  }
  wineserver -w
  echo "test-windows: wine prefix made in $((SECONDS - start)) s"
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
# PLANSET_LINUX_BUILD: the Linux build whose same-bytes record
# (tests/cli/same_bytes_test.cpp) the Windows run compares with.
linux_build="${PLANSET_LINUX_BUILD:-$PWD/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANSET_BUILD_UI=OFF -DPLANSET_LINUX_BUILD="$linux_build"
else
  cmake -S . -B "$build" -DPLANSET_LINUX_BUILD="$linux_build" >/dev/null
fi
start=$SECONDS
LC_ALL=en_US.UTF-8 cmake --build "$build" -j "$jobs"
echo "test-windows: cross build in $((SECONDS - start)) s"

status=0
for run in "en_US.UTF-8 1252" "ru_RU.UTF-8 1251"; do
  read -r locale codepage <<<"$run"
  echo "test-windows: the tests under wine, ANSI code page $codepage ($locale)"
  start=$SECONDS
  # PLANSET_EXPECT_ACP: a test checks that the code page is really the one
  # named here. Under load a wine process now and then ends at its start
  # without running anything (no output, a hundredth of a second): a test
  # is tried up to three times, so only a test that fails every time fails
  # the run (ctest names each retried test).
  if ! LC_ALL="$locale" LANG="$locale" PLANSET_EXPECT_ACP="$codepage" \
      ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
        --repeat until-pass:3; then
    status=1
  fi
  # The console tests need a console, which wine gives a program only when
  # it starts on a terminal (ctest gives its tests pipes, and they skip):
  # run here on a pseudo-terminal (script), their result read from
  # googletest's JSON report.
  report="$build/console-$codepage.json"
  rm -f "$report"
  LC_ALL="$locale" LANG="$locale" script -q -e -c \
    "wine '$build/tests/cli/planset_cli_tests.exe' --gtest_filter='*OnAConsole*' --gtest_output='json:Z:$PWD/$report'" \
    /dev/null >"$build/console-$codepage.log" 2>&1 || true
  if [ -f "$report" ] && grep -q '"result": "COMPLETED"' "$report" && ! grep -q '"failures": [1-9]' "$report" &&
      ! grep -q '"result": "SKIPPED"' "$report"; then
    echo "test-windows: the console tests on a terminal passed (code page $codepage)"
  else
    echo "test-windows: the console tests on a terminal FAILED (code page $codepage; $report, $build/console-$codepage.log)" >&2
    status=1
  fi
  echo "test-windows: code page $codepage: $((SECONDS - start)) s"
done
wineserver -k 2>/dev/null || true
exit $status
