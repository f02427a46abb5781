#!/usr/bin/env bash
# Screenshots of the window program for Windows under wine: the screenshot
# tour (tests/ui/tour) of the cross build, on Qt's windows platform, in a
# wine desktop of its own on Xvfb, under the Russian code page (1251): the
# main window, the file selection dialog and its drive selector open (the
# drive letters wine gives), the question of coinciding corners, the end of
# a run, the arbitrary size, the re-registration's open dialog and the sheet
# map of a small archive.
#
# The same tour is run by the Linux build on the same files, and the
# registration files the two write are compared byte for byte (a difference
# fails the script).
#
#   scripts/screenshots-windows.sh [OUTDIR]
#
# OUTDIR defaults to build-win/screenshots. Needs the builds of
# scripts/setup.sh (build/) and scripts/test-windows.sh (build-win/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-win/screenshots}
build_win=${PLANSET_WINDOWS_BUILD:-build-win}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tour_win="$PWD/$build_win/tests/ui/planset-screenshot-tour.exe"
tour_linux="$PWD/build/tests/ui/planset-screenshot-tour"
cli="$PWD/build/cli/planset-cli"
for f in "$tour_win" "$tour_linux" "$cli"; do
  [ -x "$f" ] || { echo "screenshots-windows: $f is not built" >&2; exit 2; }
done
qt=$(grep -m1 '^PLANSET_WINDOWS_QT:' "$build_win/CMakeCache.txt" | cut -d= -f2-)

tmp=$(mktemp -d)
# One set of files for each build, as scripts/screenshots.sh makes them: the
# same settings, rasters (the first cropped a few pixels, the second scanned
# at 300 dpi, a third with a long Cyrillic name), a registration file of an
# earlier run for the first, and the archive, made without journals (the
# undo's question names the tour's own registration run, in the journal of
# the build that asks it).
make_work() {
  local work=$1
  mkdir -p "$work/arch"
  printf 'Scale   =2000\r\nDpi     =600\r\n6123000\r\n1456000\r\n' >"$work/planset.cfg"
  gdal_create -of GTiff -outsize 11790 11830 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
    "$work/6123-1456.tif" >/dev/null
  gdal_create -of GTiff -outsize 5906 5906 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
    "$work/6123-1457.tif" >/dev/null
  gdal_create -of GTiff -outsize 11811 11811 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
    "$work/6124-1457 лист А (после повторного сканирования, исправленный вариант).tif" >/dev/null
  "$cli" register --no-journal --scale 2000 --dpi 600 --x 6122000 --y 1456000 "$work/6123-1456.tif" >/dev/null
  touch -d '2026-12-20 09:30' "$work/6123-1456.TAB"
  for x in 0 1 2 3; do
    for y in 0 1 2 3; do
      [ "$x$y" = 11 ] && continue
      : >"$work/arch/s$x$y.tif"
      "$cli" register --no-journal --scale 500 --dpi 200 --x $((6000000 + x * 250)) --y $((1400000 + y * 250)) \
        "$work/arch/s$x$y.tif" >/dev/null
    done
  done
  : >"$work/arch/copy.tif"
  "$cli" register --no-journal --scale 500 --dpi 200 --x 6000500 --y 1400500 "$work/arch/copy.tif" >/dev/null
  mv "$work/arch/s32.tif" "$work/arch/s32-old.tif"
}
make_work "$tmp/linux"
make_work "$tmp/windows"
# The registration files before the tour (name and checksum): the tour
# writes new ones and rewrites the earlier run's.
before=$(cd "$tmp/windows" && md5sum -- *.TAB)

display=:${SCREENSHOT_DISPLAY:-78}
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
# The tour's own wine prefix, apart from the tests' (build-win/wineprefix):
# made fresh for each tour, with the fonts a Windows system has in its
# C:\Windows\Fonts (wine's own Tahoma, the dialogs' face, and Marlett, the
# caption buttons' glyphs, from fonts-wine), so that the windows show the
# system's font and not a substitute, whatever the prefix knew before.
prefix="$PWD/$build_win/wineprefix-tour"
wine_fonts=/usr/share/wine/fonts
for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
  [ -f "$wine_fonts/$f" ] ||
    { echo "screenshots-windows: $wine_fonts/$f is missing (fonts-wine; scripts/setup.sh installs it)" >&2; exit 2; }
done
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The Linux tour first (openbox as the window manager), its pictures aside.
home=$tmp/home
mkdir -p "$home" "$tmp/linux-shots"
HOME=$home openbox >/dev/null 2>&1 &
wm=$!
sleep 1
locale=C.UTF-8
if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then locale=ru_RU.UTF-8; fi
(cd "$tmp/linux" && HOME=$home XDG_STATE_HOME=$home/.local/state LC_ALL=$locale QT_QPA_PLATFORM=xcb "$tour_linux" "$tmp/linux-shots" "$tmp/linux")
kill "$wm" 2>/dev/null || true
wm=""

# The Windows tour: a wine desktop of the screen's size, the Russian code
# page, the Qt and runtime DLLs through WINEPATH.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$PWD/$build_win/locale"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm -rf "$prefix"
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 wineboot -i >"$build_win/wineboot-tour.log" 2>&1 ||
  { echo "screenshots-windows: wineboot failed (log $build_win/wineboot-tour.log)" >&2; exit 1; }
wineserver -w
mkdir -p "$prefix/drive_c/windows/Fonts"
ln -sf "$wine_fonts"/* "$prefix/drive_c/windows/Fonts/"
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
winpath() { echo "Z:${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath "$runtime");$(winpath /usr/x86_64-w64-mingw32/lib)"
export WINEQT_QPA_PLATFORM=windows
# The program's own files of the user (%APPDATA%\planset) and its journals
# (%LOCALAPPDATA%\planset) start empty, as the Linux tour's: the prefix is new.
(cd "$tmp/windows" && LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 wine explorer /desktop=planset,1280x900 \
  "$tour_win" "$(winpath "$out")" "$(winpath "$tmp/windows")") || {
  echo "screenshots-windows: the tour under wine failed" >&2
  exit 1
}
wineserver -w

# The registration files both wrote: the same bytes.
status=0
written=0
for f in "$tmp/windows"/*.TAB; do
  name=$(basename "$f")
  grep -qxF "$(cd "$tmp/windows" && md5sum -- "$name")" <<<"$before" && continue
  written=$((written + 1))
  if cmp -s "$f" "$tmp/linux/$name"; then
    echo "screenshots-windows: $name the same bytes as the Linux build's ($(stat -c %s "$f") bytes)"
  else
    echo "screenshots-windows: $name differs from the Linux build's" >&2
    status=1
  fi
done
if [ "$written" -eq 0 ]; then
  echo "screenshots-windows: the tour under wine wrote no registration file" >&2
  status=1
fi
echo "Screenshots in $out:"
ls "$out"
exit $status
