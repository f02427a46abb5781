#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows (mingw-w64,
# cmake/mingw-w64-x86_64.cmake) into build-win/ - the logic library,
# planset-cli and their tests, with PLANSET_WINDOWS_UI also the window
# program planset.exe and its tests - and runs
# the tests under wine: once under a Western ANSI code page (1252, from the
# locale en_US.UTF-8) and once under the Russian one (1251, ru_RU.UTF-8).
# The window tests run on Qt's offscreen platform, no display needed.
#
# The Qt for Windows comes from scripts/qt-windows.sh's cache
# (~/.cache/planset; PLANSET_WINDOWS_UI below).
# Called by scripts/test.sh; scripts/setup.sh installs what it needs. Each
# step prints its time.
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

# PLANSET_WINDOWS_UI: the window program and its tests too -
#   1     (the default) with the Qt for Windows, built first when the cache
#         lacks it (scripts/qt-windows.sh prints the processor time it took:
#         divided by the free cores, the minutes it takes);
#   auto  only when the Qt for Windows is in the cache already;
#   0     not: planset-cli and the logic alone.
ui="${PLANSET_WINDOWS_UI:-1}"

# Each step prints its time on the clock and its processor time (user and
# system, of the processes this script waited for, over all cores; wine's
# server, which runs detached, is not among them): a step's processor time
# divided by the number of free cores is about its time on such a machine.
source scripts/processor_time.sh
cpu_now
all_start=$SECONDS
all_cpu=$cpu
step_start() { start=$SECONDS; cpu_now; start_cpu=$cpu; }
step_done() {  # step_done TEXT: TEXT with the time since step_start
  cpu_now
  echo "test-windows: $1 in $((SECONDS - start)) s, processor time $((cpu - start_cpu)) s"
}
ui_options=(-DPLANSET_BUILD_UI=OFF)
qt=""
if [ "$ui" = auto ]; then
  qt=$(scripts/qt-windows.sh --cached 2>/dev/null) || {
    qt=""
    echo "test-windows: no Qt for Windows in the cache: the window program left out" \
      "(PLANSET_WINDOWS_UI=1 builds it; scripts/qt-windows.sh)"
  }
elif [ "$ui" = 1 ]; then
  step_start
  qt=$(PLANSET_JOBS="$jobs" scripts/qt-windows.sh)
  step_done "Qt for Windows ($qt)"
fi
if [ -n "$qt" ]; then
  ui_options=(-DPLANSET_BUILD_UI=ON -DPLANSET_WINDOWS_QT="$qt")
fi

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
  step_start
  LC_ALL=en_US.UTF-8 wineboot -i >"$build/wineboot.log" 2>&1 || {
    echo "test-windows: wineboot failed (log $build/wineboot.log)" >&2
    exit 1
  }
  wineserver -w
  step_done "wine prefix made"
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
# PLANSET_LINUX_BUILD: the Linux build whose same-bytes record
# (tests/cli/same_bytes_test.cpp) the Windows run compares with.
linux_build="${PLANSET_LINUX_BUILD:-$PWD/build}"
step_start
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ui_options[@]}" \
    -DPLANSET_LINUX_BUILD="$linux_build" ${PLANSET_WINDOWS_CONFIGURE:-} >"$build/configure.log" ||
    { cat "$build/configure.log" >&2; exit 1; }
else
  cmake -S . -B "$build" "${ui_options[@]}" \
    -DPLANSET_LINUX_BUILD="$linux_build" ${PLANSET_WINDOWS_CONFIGURE:-} >/dev/null
fi
step_done "configured"
step_start
LC_ALL=en_US.UTF-8 cmake --build "$build" -j "$jobs"
step_done "cross build"

# The window program's own files of the prefix's user (%APPDATA%\planset:
# the check boxes' choices, the remembered folders) start empty: a window
# test reads the defaults there unless it points the folder at its own.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/planset
status=0
for run in "en_US.UTF-8 1252" "ru_RU.UTF-8 1251"; do
  read -r locale codepage <<<"$run"
  echo "test-windows: the tests under wine, ANSI code page $codepage ($locale)"
  step_start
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
  step_done "the tests under code page $codepage"
done
# The installer, run silently (/S) in the prefix and then uninstalled
# silently: the program and its documents installed, its directory on the
# user's PATH and a Start menu entry, and afterwards none of them. With the
# window program also planset.exe with every DLL it and its plugins load
# (each found beside it or in the system), the Qt translation, the help and
# the icon, and the shortcuts "Регистрация растров в MapInfo" in the Start
# menu and on the desktop, started in %APPDATA%\planset; the uninstaller
# takes all of it away, the settings the program wrote there included. The
# installer's stub is 32-bit: it runs only where wine has its 32-bit half
# (Debian's wine32). Without it the real installer is skipped, and the same
# installer script, built for 64-bit Windows, is run in its place.
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
# The prefix's desktop and documents are links to the Unix home: the
# installer's desktop shortcut would land there. Folders of the prefix's own.
for link in "$user_dir"/*; do
  if [ -L "$link" ]; then rm "$link"; mkdir "$link"; fi
done
appdata="$user_dir/AppData/Roaming"
shortcut="Регистрация растров в MapInfo.lnk"
start_menu="$appdata/Microsoft/Windows/Start Menu/Programs"
ui_files=(planset.exe Planset.html planset.ico qtbase_ru.qm Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll)
# Each DLL that FILE imports is beside the program or in the system.
imports_found() {  # imports_found UNIXDIR FILE
  local dll
  for dll in $(x86_64-w64-mingw32-objdump -p "$1/$2" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'); do
    # API sets: names the system's loader maps, no files.
    case "$dll" in api-ms-win-* | ext-ms-win-*) continue ;; esac
    if ! find "$1" "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll" | grep -q .; then
      echo "test-windows: $2 imports $dll, which is neither installed nor in the system" >&2
      return 1
    fi
  done
}
# The text (UTF-16, as a shortcut keeps its paths) is in the shortcut FILE.
shortcut_holds() {  # shortcut_holds FILE TEXT
  python3 -c 'import sys; sys.exit(0 if sys.argv[2].encode("utf-16-le") in open(sys.argv[1], "rb").read() else 1)' "$1" "$2"
}
install_check() {  # install_check INSTALLER LABEL
  local installer="$1" label="$2"
  local dir='C:\PlansetInstallTest' unix="$WINEPREFIX/drive_c/PlansetInstallTest" ok=1 f
  rm -rf "$unix" "$appdata/planset"
  wine "$installer" /S "/D=$dir" >>"$build/installer.log" 2>&1 || ok=0
  wineserver -w
  local files=(planset-cli.exe README.txt LICENSES.txt COPYING.GPL-3.txt Uninstall.exe)
  if [ -n "$qt" ]; then files+=("${ui_files[@]}"); fi
  for f in "${files[@]}"; do
    [ -f "$unix/$f" ] || { echo "test-windows: $label: $f not installed" >&2; ok=0; }
  done
  wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' | grep -q -F "$dir" ||
    { echo "test-windows: $label: the user's PATH does not hold $dir" >&2; ok=0; }
  find "$WINEPREFIX/drive_c" -name 'Planset command prompt.lnk' | grep -q . ||
    { echo "test-windows: $label: no Start menu entry" >&2; ok=0; }
  wine "$unix/planset-cli.exe" --version 2>/dev/null | grep -q '^planset-cli ' ||
    { echo "test-windows: $label: the installed program does not run" >&2; ok=0; }
  if [ -n "$qt" ]; then
    for f in planset.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
      [ -f "$unix/$f" ] && { imports_found "$unix" "$f" || ok=0; }
    done
    local menu_entry
    menu_entry=$(find "$start_menu" -name "$shortcut" | head -n 1)
    for f in "${menu_entry:-$start_menu/$shortcut}" "$user_dir/Desktop/$shortcut"; do
      if [ ! -f "$f" ]; then
        echo "test-windows: $label: no shortcut $f" >&2; ok=0
      elif ! shortcut_holds "$f" 'planset.exe' || ! shortcut_holds "$f" 'AppData\Roaming\planset'; then
        echo "test-windows: $label: the shortcut $f does not start planset.exe in %APPDATA%\\planset" >&2; ok=0
      fi
    done
    [ -d "$appdata/planset" ] || { echo "test-windows: $label: no folder %APPDATA%\\planset" >&2; ok=0; }
    # What the program keeps there, for the uninstaller to take away.
    mkdir -p "$appdata/planset"
    for f in planset.cfg directories.txt raster.cfg; do printf 'x\r\n' >"$appdata/planset/$f"; done
  fi
  wine "$dir\\Uninstall.exe" /S >>"$build/installer.log" 2>&1 || ok=0
  wineserver -w
  # The uninstaller copies itself aside and runs from there: its end is
  # the install folder gone.
  if [ -e "$unix" ]; then
    echo "test-windows: $label: the uninstaller left $(cd "$unix" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')" >&2; ok=0
  fi
  if wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' | grep -q -F "$dir"; then
    echo "test-windows: $label: the uninstaller left $dir on the PATH" >&2; ok=0
  fi
  if find "$WINEPREFIX/drive_c" -name 'Planset command prompt.lnk' -o -name "$shortcut" | grep -q .; then
    echo "test-windows: $label: the uninstaller left a shortcut" >&2; ok=0
  fi
  if [ -e "$appdata/planset" ]; then
    echo "test-windows: $label: the uninstaller left %APPDATA%\\planset" >&2; ok=0
  fi
  if [ "$ok" -eq 1 ]; then
    echo "test-windows: $label: installed silently and uninstalled: passed"
  else
    echo "test-windows: $label: FAILED (log $build/installer.log)" >&2
    status=1
  fi
}
if command -v makensis >/dev/null; then
  step_start
  logs="$PWD/$build"
  name=planset-cli
  if [ -n "$qt" ]; then name=planset; fi
  rm -f "$build"/planset-*-win64.exe "$build"/planset-*-win64.zip
  (cd "$build" && cpack -G "NSIS;ZIP" >"$logs/installer-cpack.log" 2>&1) || {
    echo "test-windows: the packages were not made ($build/installer-cpack.log)" >&2
    status=1
  }
  installer=$(ls "$build"/$name-*-win64.exe 2>/dev/null | head -n 1 || true)
  zip=$(ls "$build"/$name-*-win64.zip 2>/dev/null | head -n 1 || true)
  if [ -n "$qt" ] && [ -n "$zip" ]; then
    # The ZIP carries the same folder as the installer.
    listing=$(unzip -Z1 "$zip")
    for f in planset-cli.exe "${ui_files[@]}"; do
      grep -q -E "(^|/)$(sed 's/[.+]/\\&/g' <<<"$f")$" <<<"$listing" ||
        { echo "test-windows: the ZIP lacks $f" >&2; status=1; }
    done
  fi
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
  step_done "packages and the installer's test"
else
  echo "test-windows: makensis is missing: the installer skipped"
fi

wineserver -k 2>/dev/null || true
start=$all_start
start_cpu=$all_cpu
step_done "the Windows part in all"
exit $status
