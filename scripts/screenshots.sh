#!/usr/bin/env bash
# Screenshots of the windows as a desktop shows them: under Xvfb with a
# window manager (openbox), on a Russian desktop (ru_RU.UTF-8), the screen
# captured at each step of the screenshot tour (tests/ui/tour): the main
# window before and after a raster's size line appears (its geometry printed
# for each), the file selection dialog with a long name, the questions
# before a press (an earlier registration file, a raster off its sheet) and
# of coinciding corners, the end of a run, the question before a bulk run and
# the undo's question, the arbitrary size, the
# re-registration's open dialog, the sheet map of a small archive and its
# saved picture with the legend.
#
#   scripts/screenshots.sh [OUTDIR [TOUR]]
#
# OUTDIR defaults to build/screenshots, TOUR to the tour built in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
tour=${2:-build/tests/ui/planset-screenshot-tour}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tour=$(cd "$(dirname "$tour")" && pwd)/$(basename "$tour")

work=$(mktemp -d)
home=$(mktemp -d)
printf 'Scale   =2000\r\nDpi     =600\r\n6123000\r\n1456000\r\n' >"$work/planset.cfg"
# Scans as the office has them: the first cropped a few pixels off the
# sheet's 11811 x 11811, the second scanned at 300 dpi instead of 600.
gdal_create -of GTiff -outsize 11790 11830 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
  "$work/6123-1456.tif" >/dev/null
gdal_create -of GTiff -outsize 5906 5906 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
  "$work/6123-1457.tif" >/dev/null
# A third with a long name, and for the first a registration file of an
# earlier run (another corner), which the question before a press names.
gdal_create -of GTiff -outsize 11811 11811 -bands 1 -ot Byte -co COMPRESS=DEFLATE -co TILED=YES \
  "$work/6124-1457 лист А (после повторного сканирования, исправленный вариант).tif" >/dev/null
cli=$(dirname "$tour")/../../cli/planset-cli
# The runs below and the tour's own keep their journals in the tour's
# state directory, never in the user's.
export XDG_STATE_HOME=$home/.local/state
"$cli" register --scale 2000 --dpi 600 --x 6122000 --y 1456000 "$work/6123-1456.tif" >/dev/null
touch -d '2026-12-20 09:30' "$work/6123-1456.TAB"

# A small archive for the sheet map: a block of 1:500 sheets registered by
# planset-cli, one missing in its middle (a gap), one registered twice on one
# corner under another name, one whose raster was renamed.
mkdir -p "$work/arch"
for x in 0 1 2 3; do
  for y in 0 1 2 3; do
    [ "$x$y" = 11 ] && continue
    : >"$work/arch/s$x$y.tif"
    "$cli" register --scale 500 --dpi 200 --x $((6000000 + x * 250)) --y $((1400000 + y * 250)) \
      "$work/arch/s$x$y.tif" >/dev/null
  done
done
: >"$work/arch/copy.tif"
"$cli" register --scale 500 --dpi 200 --x 6000500 --y 1400500 "$work/arch/copy.tif" >/dev/null
mv "$work/arch/s32.tif" "$work/arch/s32-old.tif"

display=:${SCREENSHOT_DISPLAY:-77}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work" "$home"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
HOME=$home openbox >/dev/null 2>&1 &
wm=$!
sleep 1

locale=C.UTF-8
if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then locale=ru_RU.UTF-8; fi
(cd "$work" && HOME=$home LC_ALL=$locale QT_QPA_PLATFORM=xcb "$tour" "$out" "$work")
echo "Screenshots in $out:"
ls "$out"
