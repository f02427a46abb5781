#!/usr/bin/env bash
# Installs what a command needs (Debian 12 packages) and builds the project
# into build/. Shared by scripts/run.sh, scripts/test.sh and the others.
#   scripts/setup.sh [TARGET...]   # the targets to build (none: everything)
# PLANSET_NEEDS names what to install, by what it is for (default: all):
#   build        the compiler, CMake, Qt, GDAL, CLI11: the programs themselves
#   tests        GoogleTest, the second readers, Xvfb and fonts for the windows
#   fuzz         clang and its libFuzzer runtime (scripts/fuzz.sh)
#   screenshots  a window manager and ImageMagick under Xvfb (scripts/screenshots.sh)
#   windows      mingw-w64, GoogleTest's sources and wine (scripts/test-windows.sh)
#   package      NSIS for the Windows installer, help2man for the manual pages,
#                lintian and debootstrap (scripts/package.sh, scripts/test-package.sh)
# so scripts/run.sh asks for "build" only. Without "tests" a first configure
# leaves the tests out (PLANSET_BUILD_TESTS=OFF).
# PLANSET_CONFIGURE holds further configure options (scripts/test.sh:
# -DPLANSET_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

read -r -a needs <<<"${PLANSET_NEEDS:-build tests fuzz screenshots windows package}"
wants() {
  local n
  for n in "${needs[@]}"; do [ "$n" = "$1" ] && return 0; done
  return 1
}

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev           # the window program
  libfontconfig-dev                # the window program reads the font configuration early
  qt6-translations-l10n            # the toolkit's own texts in Russian
  locales                          # ru_RU.UTF-8 for the start under a Russian desktop
  libgdal-dev                      # the raster check; the sheet index (planset-cli index, OGR)
  libsqlite3-dev                   # the sheet index's GeoPackage rows (SQLite, as GDAL has it)
  libcli11-dev                     # command-line parsing
)
if wants tests; then
  packages+=(
    libgtest-dev libgmock-dev      # logic tests
    gdal-bin python3-gdal          # a second reader of registration files and indexes in the
                                   # tests; GDAL's check of a GeoPackage (validate_gpkg.py)
    acl                            # setfacl: the tests check that a replace keeps an ACL
    clang-format                   # the sources' layout (the CodeFormat test, scripts/format.sh)
    xvfb xauth fonts-dejavu-core   # windows without a desktop; Cyrillic glyphs
  )
fi
if wants fuzz; then packages+=(clang libclang-rt-14-dev); fi
if wants screenshots; then packages+=(openbox x11-utils imagemagick xvfb xauth fonts-dejavu-core); fi
if wants windows; then
  packages+=(
    g++-mingw-w64-x86-64-posix     # the Windows cross build (scripts/test-windows.sh)
    googletest                     # its tests: googletest built from source
    wine wine64                    # the Windows tests run under wine
    fonts-wine                     # wine's own Tahoma and Marlett: the windows' text and caption buttons
    nsis unzip                     # the Windows packages made and checked (scripts/test-windows.sh)
  )
fi
if wants package; then
  packages+=(
    nsis                           # the Windows installer (cpack -G NSIS)
    help2man                       # the manual pages, made from the programs' own help
    lintian debootstrap            # the Debian package checked, and installed on a fresh system
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Russian locale the tests start the window program under.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    { grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen ||
        echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
      $sudo locale-gen >/dev/null
    } || echo "ru_RU.UTF-8 could not be generated: the Russian-desktop test will be skipped"
  fi
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
read -r -a configure <<<"${PLANSET_CONFIGURE:-}"
if wants tests; then
  # A build configured once without them gets them back.
  if [ -f build/CMakeCache.txt ] && grep -q '^PLANSET_BUILD_TESTS:BOOL=OFF' build/CMakeCache.txt; then
    configure+=(-DPLANSET_BUILD_TESTS=ON)
  fi
elif [ ! -f build/CMakeCache.txt ]; then
  configure+=(-DPLANSET_BUILD_TESTS=OFF)
fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
elif ((${#configure[@]})); then
  cmake -S . -B build "${configure[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "${PLANSET_JOBS:-$(nproc)}" "${targets[@]}"
