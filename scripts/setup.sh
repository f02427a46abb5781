#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) and builds the project
# into build/. Shared by scripts/run.sh and scripts/test.sh.
#   scripts/setup.sh [TARGET...]   # the targets to build (none: everything)
# PLANSET_CONFIGURE holds further configure options (scripts/test.sh:
# -DPLANSET_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev           # the window program
  qt6-translations-l10n            # the toolkit's own texts in Russian
  locales                          # ru_RU.UTF-8 for the start under a Russian desktop
  libgdal-dev                      # the raster check; the sheet index (planset-cli index, OGR)
  libgtest-dev libgmock-dev        # logic tests
  libcli11-dev                     # command-line parsing
  gdal-bin                         # a second reader of registration files and indexes in the tests
  acl                              # setfacl: the tests check that a replace keeps an ACL
  xvfb xauth fonts-dejavu-core     # windows without a desktop; Cyrillic glyphs
  clang libclang-rt-14-dev         # fuzzing
  openbox x11-utils imagemagick    # screenshots under Xvfb (scripts/screenshots.sh)
  g++-mingw-w64-x86-64-posix       # the Windows cross build (scripts/test-windows.sh)
  googletest                       # its tests: googletest built from source
  wine wine64                      # the Windows tests run under wine
  nsis                             # the Windows installer (cpack -G NSIS)
)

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
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
elif ((${#configure[@]})); then
  cmake -S . -B build "${configure[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "${PLANSET_JOBS:-$(nproc)}" "${targets[@]}"
