#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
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
# The logic library, planset-cli and their tests built for Windows and run
# under wine, under the Western and the Russian code page (build-win/).
scripts/test-windows.sh
