#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# A whole run takes about 6 GB beside the tree (the builds, the Qt for
# Windows when it is built, the tests' files): a full disk says so here
# rather than as a compiler's failure to write.
for place in . "${TMPDIR:-/tmp}"; do
  free_mb=$(df -Pk "$place" | awk 'NR == 2 { print int($4 / 1024) }')
  if [ "${free_mb:-0}" -lt 8192 ]; then
    echo "test.sh: only ${free_mb} MB free on $(df -P "$place" | awk 'NR == 2 { print $6 }') ($place); a whole run needs about 6 GB" >&2
  fi
done
# The project's own warnings are errors here (cmake/warnings.cmake).
PLANSET_CONFIGURE="-DPLANSET_WERROR=ON" PLANSET_NEEDS="build tests fuzz windows" scripts/setup.sh
# The short fuzz run (about a minute in all), when clang++ is there; a crash
# fails the script.
if command -v clang++ >/dev/null; then
  scripts/fuzz.sh 5
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "${PLANSET_JOBS:-$(nproc)}" --timeout 600
# The logic tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer: the logic library and its tests only, in
# build-asan/.
scripts/sanitize.sh
# The whole program and its tests built for Windows and run under wine,
# under the Western and the Russian code page (build-win/); the Qt for
# Windows is built first when the cache (~/.cache/planset) lacks it. The
# project's warnings are errors there too.
PLANSET_WINDOWS_CONFIGURE="-DPLANSET_WERROR=ON ${PLANSET_WINDOWS_CONFIGURE:-}" scripts/test-windows.sh
