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
# The installer, run silently (/S) in the prefix and then uninstalled
# silently: the program and its documents installed, its directory on the
# user's PATH and a Start menu entry, and afterwards none of them. The
# installer's stub is 32-bit: it runs only where wine has its 32-bit half
# (Debian's wine32). Without it the real installer is skipped, and the same
# installer script, built for 64-bit Windows, is run in its place.
install_check() {  # install_check INSTALLER LABEL
  local installer="$1" label="$2"
  local dir='C:\PlansetInstallTest' unix="$WINEPREFIX/drive_c/PlansetInstallTest" ok=1
  rm -rf "$unix"
  wine "$installer" /S "/D=$dir" >>"$build/installer.log" 2>&1 || ok=0
  wineserver -w
  for f in planset-cli.exe README.txt LICENSES.txt COPYING.GPL-3.txt Uninstall.exe; do
    [ -f "$unix/$f" ] || { echo "test-windows: $label: $f not installed" >&2; ok=0; }
  done
  wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' | grep -q -F "$dir" ||
    { echo "test-windows: $label: the user's PATH does not hold $dir" >&2; ok=0; }
  find "$WINEPREFIX/drive_c" -name 'Planset command prompt.lnk' | grep -q . ||
    { echo "test-windows: $label: no Start menu entry" >&2; ok=0; }
  wine "$unix/planset-cli.exe" --version 2>/dev/null | grep -q '^planset-cli ' ||
    { echo "test-windows: $label: the installed program does not run" >&2; ok=0; }
  wine "$dir\\Uninstall.exe" /S >>"$build/installer.log" 2>&1 || ok=0
  wineserver -w
  [ ! -e "$unix/planset-cli.exe" ] || { echo "test-windows: $label: the uninstaller left the program" >&2; ok=0; }
  if wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' | grep -q -F "$dir"; then
    echo "test-windows: $label: the uninstaller left $dir on the PATH" >&2; ok=0
  fi
  if find "$WINEPREFIX/drive_c" -name 'Planset command prompt.lnk' | grep -q .; then
    echo "test-windows: $label: the uninstaller left the Start menu entry" >&2; ok=0
  fi
  if [ "$ok" -eq 1 ]; then
    echo "test-windows: $label: installed silently and uninstalled: passed"
  else
    echo "test-windows: $label: FAILED (log $build/installer.log)" >&2
    status=1
  fi
}
if command -v makensis >/dev/null; then
  logs="$PWD/$build"
  (cd "$build" && cpack -G NSIS >"$logs/installer-cpack.log" 2>&1) || {
    echo "test-windows: the installer was not made ($build/installer-cpack.log)" >&2
    status=1
  }
  installer=$(ls "$build"/planset-cli-*-win64.exe 2>/dev/null | head -n 1 || true)
  if [ -n "$installer" ]; then
    if [ -x /usr/lib/wine/wine ] || dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed'; then
      install_check "$installer" "the installer"
    else
      echo "test-windows: the installer (32-bit) skipped: this wine has no 32-bit half (Debian's wine32)"
      nsis="$build/_CPack_Packages/win64/NSIS"
      sed -e '1a Target amd64-unicode' -e "s#^\( *OutFile \).*#\1\"$logs/installer-amd64.exe\"#" \
        "$nsis/project.nsi" >"$nsis/project-amd64.nsi"
      if (cd "$nsis" && makensis -V2 project-amd64.nsi >"$logs/installer-amd64.log" 2>&1); then
        install_check "$build/installer-amd64.exe" "the installer's script built for 64-bit Windows"
      else
        echo "test-windows: the 64-bit build of the installer's script failed ($build/installer-amd64.log)" >&2
        status=1
      fi
    fi
  fi
else
  echo "test-windows: makensis is missing: the installer skipped"
fi

wineserver -k 2>/dev/null || true
exit $status
