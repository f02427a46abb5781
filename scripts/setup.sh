#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) and builds the project
# into build/. Shared by scripts/run.sh and scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev           # the window program
  qt6-svg-dev                      # the sheet map saved as SVG
  libgdal-dev                      # the raster check; the sheet index (planset-cli index, OGR)
  libgtest-dev libgmock-dev        # logic tests
  libcli11-dev                     # command-line parsing
  gdal-bin                         # a second reader of registration files and indexes in the tests
  xvfb xauth fonts-dejavu-core     # windows without a desktop; Cyrillic glyphs
  clang libclang-rt-14-dev         # fuzzing
  hyperfine time                   # benchmarks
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

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)"
