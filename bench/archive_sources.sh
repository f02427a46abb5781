#!/usr/bin/env bash
# Figures for whole trees and lists: 100,000 registration files under a
# directory whose path is 60 characters long, shifted by `--recursive DIR`,
# by `--files-from LIST` and by the shell's expansion of their names where
# the system's limit on a command line lets it; and the archive check and
# the index of a mixed archive of 100,000 files (the system's own files
# beside files in the shapes other programs write) by this build and, when
# given, by an earlier build's planset-cli (today's check).
#
#   bench/archive_sources.sh CLI [EARLIER_CLI] [ROOT]
#
# ROOT (default /dev/shm) holds the archives while they are measured; they
# are removed afterwards. PLANSET_BENCH_FILES changes the number of files,
# PLANSET_BENCH_RUNS the runs of each check (the median is printed).
# PLANSET_BENCH_SHEET_MAP names a planset_bench_sheet_map (a build with
# PLANSET_BUILD_BENCH) for the sheet map's load of the mixed archive;
# PLANSET_BENCH_ONLY=mixed leaves the shifts out.
set -euo pipefail
cli=$(realpath "$1")
earlier=${2:+$(realpath "$2")}
root=${3:-/dev/shm}
n=${PLANSET_BENCH_FILES:-100000}
runs=${PLANSET_BENCH_RUNS:-5}

base=$(mktemp -d "$root/planset-sources-XXXXXX")
trap 'rm -rf "$base"' EXIT
pad=$((60 - ${#base} - 1))
dir="$base/$(head -c "$pad" /dev/zero | tr '\0' 'a')"
mixed="$base/mixed"
mkdir -p "$dir" "$mixed"
echo "directory ($(printf %s "$dir" | wc -c) characters): $dir"

# Writes $n files into $1 (100 directories of n/100), shape by shape when
# $2 is "mixed", else the system's own.
make_archive() {
  awk -v n="$n" -v out="$1" -v mixed="$2" 'BEGIN {
    per = int(n / 100)
    for (d = 0; d < 100; d++) system("mkdir -p " out "/d" d)
    for (i = 0; i < n; i++) {
      x = 6000000 + 250 * int(i / 400); y = 1400000 + 250 * (i % 400)
      name = "s" i; f = out "/d" int(i / per) "/" name ".TAB"
      shape = mixed == "mixed" ? i % 7 : 0
      p1 = "(" y "," x + 250 ") (0,0) Label \"Point 1\","
      p2 = "(" y + 250 "," x + 250 ") (5906,0) Label \"Point 2\","
      p3 = "(" y + 250 "," x ") (5906,5906) Label \"Point 3\","
      p4 = "(" y "," x ") (0,5906) Label \"Point 4\""
      if (shape == 0 || shape == 5) {
        e = "\r\n"
        t = "!table" e "!version 400" e "!charset WindowsCyrillic" e e "Definition Table" e "File \"" name ".tif\"" e "Type \"RASTER\"" e p1 e p2 e p3 e p4 e "CoordSys NonEarth Units \"m\"" e "Units \"m\"" e "  RasterStyle 4 1" e "  RasterStyle 7 16777215" e
        if (shape == 5) t = t "begin_metadata" e "\"\\IsReadOnly\" = \"FALSE\"" e "end_metadata" e
      } else if (shape == 1) {
        e = "\r\n"
        t = "!table" e "!version 300" e "!charset WindowsLatin1" e e "Definition Table" e "  File \"" name ".tif\"" e "  Type \"RASTER\"" e "  " p1 e "  " p2 e "  " p3 e "  " p4 e "  CoordSys NonEarth Units \"m\"" e "  Units \"m\"" e
      } else if (shape == 2) {
        e = "\n"
        t = "!table" e "!version 300" e "!charset Neutral" e "Definition Table" e "File \"" name ".tif\"" e "Type \"RASTER\"" e p1 e p2 e p3 e p4 e "CoordSys NonEarth Units \"m\"" e
      } else if (shape == 3) {
        e = "\r"
        t = "!table" e "!version 450" e "!charset windowscyrillic" e e "definition table" e "file \"" name ".tif\"" e "type \"raster\"" e p1 e p2 e p3 e p4 e
      } else if (shape == 4) {
        e = "\r\n"
        t = "!table" e "!version 1050" e "!charset UTF-8" e e "Definition Table" e "File \"" name ".tif\"" e "Type \"RASTER\"" e "(" y + 10.5 "," x + 240 ") (236.2,236.2) Label \"a\"," e "(" y + 240 "," x + 240 ") (5669.8,236.2) Label \"b\"," e "(" y + 240 "," x + 10.5 ") (5669.8,5657.6) Label \"c\"" e "CoordSys NonEarth Units \"m\"" e
      } else {
        e = "\r\n"
        t = "!table" e "!version 400" e "!charset WindowsCyrillic" e e "Definition Table" e "File \"" name ".tif\"" e "Type \"RASTER\"" e "(" 37 + (i % 400) / 100 "," 55 + int(i / 400) / 100 ") (0,0) Label \"nw\"," e "(" 37.01 + (i % 400) / 100 "," 54.99 + int(i / 400) / 100 ") (5906,5906) Label \"se\"" e "CoordSys Earth Projection 1, 104" e
      }
      printf "%s", t > f
      close(f)
    }
  }'
}

seconds() {  # the wall-clock seconds of a command, its output thrown away
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if [ "${PLANSET_BENCH_ONLY:-}" != mixed ]; then
echo "writing $n registration files of the system's own ..."
make_archive "$dir" own
find "$dir" -name '*.TAB' | sort >"$base/list.txt"

echo
echo "Shift of $n registration files under a 60-character directory (one run each):"
printf '  %-44s %9s %8s  %s\n' "run" "seconds" "files/s" "counter, done list"
shift_row() {
  local what=$1 files=$2; shift 2
  local t0 t1 out status
  t0=$(date +%s.%N)
  out=$("$@" 2>"$base/err.txt") && status=0 || status=$?
  t1=$(date +%s.%N)
  local s; s=$(echo "$t1 - $t0" | bc)
  local done=0 once=0
  if [ -f "$base/done.txt" ]; then
    done=$(wc -l <"$base/done.txt")
    once=$(sort -u "$base/done.txt" | wc -l)
    rm -f "$base/done.txt"
  fi
  if [ "$status" -ne 0 ] && [ -z "$out" ]; then
    printf '  %-44s %9s %8s  %s\n' "$what" "-" "-" "$(head -c 60 "$base/err.txt")"
  else
    printf '  %-44s %9.3f %8.0f  %s; %s names, %s different\n' "$what" "$s" "$(echo "$files / $s" | bc -l)" \
      "$out" "$done" "$once"
  fi
}
shift_row "shift --recursive DIR" "$n" "$cli" shift --x 0.01 --y 0 --done-list "$base/done.txt" --recursive "$dir"
shift_row "shift --files-from LIST" "$n" "$cli" shift --x 0.01 --y 0 --done-list "$base/done.txt" --files-from "$base/list.txt"
shift_row "find DIR | shift --files-from -" "$n" sh -c "find '$dir' -name '*.TAB' | '$cli' shift --x 0.01 --y 0 --done-list '$base/done.txt' --files-from -"
shift_row "shift DIR/*/*.TAB (the shell's expansion)" "$n" sh -c "'$cli' shift --x 0.01 --y 0 --done-list '$base/done.txt' '$dir'/*/*.TAB"
shift_row "cd DIR; shift */*.TAB (shorter names)" "$n" sh -c "cd '$dir' && '$cli' shift --x 0.01 --y 0 --done-list '$base/done.txt' */*.TAB"
shift_row "cd DIR/d0; shift *.TAB (1 directory of 100)" "$((n / 100))" sh -c "cd '$dir/d0' && '$cli' shift --x 0.01 --y 0 --done-list '$base/done.txt' *.TAB"
fi
rm -rf "$dir"

echo
echo "writing a mixed archive of $n files (7 shapes) ..."
make_archive "$mixed" mixed
echo "Check and index of the mixed archive, median of $runs runs:"
row() {
  local what=$1; shift
  local s; s=$(for ((r = 0; r < runs; r++)); do seconds "$@"; done | median)
  printf '  %-58s %8.3f s\n' "$what" "$s" >&2
  echo "$s"
}
# The runs of the two builds' checks alternate, so that a change of the
# machine's load falls on both.
new_runs=() old_runs=()
for ((r = 0; r < runs; r++)); do
  new_runs+=("$(seconds "$cli" check --no-raster-sizes --recursive "$mixed")")
  [ -n "$earlier" ] && old_runs+=("$(seconds "$earlier" check --no-raster-sizes -r "$mixed")")
done
new=$(printf '%s\n' "${new_runs[@]}" | median)
printf '  %-58s %8.3f s (runs %s)\n' "this build: check --no-raster-sizes --recursive DIR" "$new" "${new_runs[*]}"
if [ -n "$earlier" ]; then
  old=$(printf '%s\n' "${old_runs[@]}" | median)
  printf '  %-58s %8.3f s (runs %s)\n' "earlier build: check --no-raster-sizes -r DIR" "$old" "${old_runs[*]}"
  printf '  this build / earlier build: %.2fx (target <= 1.2x)\n' "$(echo "$new / $old" | bc -l)"
fi
index=$(row "this build: index --recursive DIR -o sheets.gpkg" "$cli" index --no-raster-sizes --recursive "$mixed" -o "$base/sheets.gpkg")
[ -n "$earlier" ] && printf '  index / earlier build'"'"'s check: %.2fx (target <= 1.2x)\n' "$(echo "$index / $old" | bc -l)"
if [ -n "${PLANSET_BENCH_SHEET_MAP:-}" ]; then
  map_runs=()
  for ((r = 0; r < runs; r++)); do
    map_runs+=("$(QT_QPA_PLATFORM=offscreen "$PLANSET_BENCH_SHEET_MAP" --recursive "$mixed" 2>/dev/null | sed -n 's/^load-seconds //p')")
  done
  map=$(printf '%s\n' "${map_runs[@]}" | median)
  printf '  %-58s %8.3f s (runs %s)\n' "this build: sheet map, Показать until drawn (recursive)" "$map" "${map_runs[*]}"
  [ -n "$earlier" ] && printf '  sheet map / earlier build'"'"'s check: %.2fx (target <= 1.2x)\n' "$(echo "$map / $old" | bc -l)"
fi
"$cli" check --no-raster-sizes --recursive "$mixed" | tail -1 | sed 's/^/  this build: /'
[ -n "$earlier" ] && "$earlier" check --no-raster-sizes -r "$mixed" | tail -1 | sed 's/^/  earlier build: /'
exit 0
