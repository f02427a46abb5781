#!/usr/bin/env bash
# Makes the packages: the Debian package of the whole program (build-deb/,
# a Release build installed under /usr, with the distribution's hardening
# and the manual pages) and the ZIP and NSIS installer of planset-cli for
# Windows (build-win/, the cross build of scripts/test-windows.sh).
# scripts/test-package.sh checks the Debian package (lintian, an install on
# a fresh Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
jobs="${PLANSET_JOBS:-$(nproc)}"
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi

if [ ! -f build-deb/CMakeCache.txt ]; then
  cmake -S . -B build-deb "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DPLANSET_BUILD_TESTS=OFF -DPLANSET_MAN_PAGES=ON
fi
cmake --build build-deb -j "$jobs"
(cd build-deb && cpack -G DEB)

if [ ! -f build-win/CMakeCache.txt ]; then
  cmake -S . -B build-win "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANSET_BUILD_UI=OFF
fi
# The Windows build lists its tests under wine: the same prefix as the tests.
WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all cmake --build build-win -j "$jobs"
(cd build-win && cpack)
ls -l build-deb/*.deb build-win/*.zip build-win/*.exe
