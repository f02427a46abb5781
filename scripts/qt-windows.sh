#!/usr/bin/env bash
# Builds the Qt for Windows that the window program needs and prints the
# directory it is installed in:
#
#   prefix=$(scripts/qt-windows.sh)
#   prefix=$(scripts/qt-windows.sh --cached)   # only when already built
#
# The Qt is Debian's own qt6-base source package (the version of the host's
# Qt, whose tools - moc, rcc, uic - the cross build uses), cross-built for
# 64-bit Windows with Debian's mingw-w64 (POSIX threads): only Core, Gui,
# Widgets and Test, shared, release, with the platform plugins "windows" and
# "offscreen" and the style "windowsvista". It is installed once into
#
#   ${PLANSET_QT_CACHE:-${XDG_CACHE_HOME:-~/.cache}/planset}/qt6-mingw-<version>-<hash>
#
# where <hash> is taken from the configure options and this script's patches,
# and reused from there while both are the same. Nothing in /etc/apt
# changes: the source is fetched through a private sources list (the
# machine's own registries, as deb-src) under the work directory.
#
# PLANSET_JOBS: parallel compile jobs (default: the number of cores).
# PLANSET_QT_CACHE: the directory the Qt is cached in (default
# ${XDG_CACHE_HOME:-~/.cache}/planset).
# PLANSET_QT_WORK: where the source is fetched and built (default: a
# directory beside the installed Qt, removed after a successful build).
# Progress goes to standard error, the prefix alone to standard output;
# each step prints its time, on the clock and in processor time (the time
# the step's processes ran, added up over all cores: on a machine of N free
# cores a step that builds in parallel takes about that divided by N).
set -euo pipefail

say() { echo "qt-windows: $*" >&2; }
fail() { say "$*"; exit 1; }

# Each step's processor time (cpu_now).
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/processor_time.sh"
cpu_now
step_wall=$SECONDS
step_cpu=$cpu
total_wall=$SECONDS
total_cpu=$cpu
step_done() {  # step_done NAME: the time since the last step
  cpu_now
  say "$1: $((SECONDS - step_wall)) s, processor time $((cpu - step_cpu)) s"
  step_wall=$SECONDS
  step_cpu=$cpu
}

# --cached: print the prefix of a Qt built before and change nothing; exit
# status 3 when there is none.
cached_only=0
if [ "${1:-}" = --cached ]; then cached_only=1; fi

jobs="${PLANSET_JOBS:-$(nproc)}"
cache="${PLANSET_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/planset}"
triplet=x86_64-w64-mingw32

# What the build takes from the machine.
packages=(
  cmake ninja-build perl dpkg-dev xz-utils  # configure, build, apt-get source
  qt6-base-dev qt6-base-dev-tools           # the host's Qt: its tools and CMake files
  g++-mingw-w64-x86-64-posix                # the compiler for Windows
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if ((${#missing[@]})) && [ "$cached_only" = 1 ]; then
  # Without the host's Qt there is no version to look for.
  dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed" || exit 3
elif ((${#missing[@]})); then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >&2
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  step_done "installing the build's packages"
fi

# The source's version is the host's Qt's, so that its tools fit.
deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
version=${deb_version%%+*}
version=${version%%-*}

# The configure options. Everything here and the patches below go into the
# hash of the directory's name.
configure_options=(
  -release -shared -opensource -confirm-license
  -xplatform win32-g++ -qt-host-path /usr
  -nomake tests -nomake examples
  -no-opengl -no-dbus -no-icu -no-pkg-config -no-openssl
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion
  -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml
  -no-feature-vulkan
  # Left out because the windows do not use them, each a part of the
  # build's processor time. Direct 2D stays (the windows platform plugin
  # needs it to link); only its own platform plugin, a second build of the
  # windows plugin's sources, goes. Rasters are read by the program itself,
  # not by Qt's image plugins; text is Cyrillic and Latin, which needs no
  # shaping engine.
  -no-feature-direct2d1_1
  -no-libjpeg -no-gif -no-ico -no-harfbuzz
  -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-pdf -no-feature-movie -no-feature-imageformat_ppm -no-feature-imageformat_xbm
  -no-feature-sessionmanager -no-feature-systemtrayicon -no-feature-whatsthis
  -no-feature-undocommand -no-feature-undostack -no-feature-undogroup -no-feature-undoview
  -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-colordialog -no-feature-fontdialog
  -no-feature-fontcombobox -no-feature-wizard -no-feature-mdiarea -no-feature-dial
  -no-feature-lcdnumber -no-feature-keysequenceedit -no-feature-commandlinkbutton
  -no-feature-splashscreen -no-feature-columnview -no-feature-tablewidget -no-feature-errormessage
  -no-feature-toolbox -no-feature-syntaxhighlighter -no-feature-datawidgetmapper
  -no-feature-dockwidget -no-feature-graphicseffect -no-feature-scroller
  -no-feature-sharedmemory -no-feature-systemsemaphore
  -no-feature-jalalicalendar -no-feature-hijricalendar -no-feature-islamiccivilcalendar
  -no-feature-transposeproxymodel -no-feature-concatenatetablesproxymodel
)
patch_version=1  # the wintab headers below; raise it when they change
hash=$(printf '%s\n' "$deb_version" "${configure_options[@]}" "patch $patch_version" \
  | sha256sum | cut -c1-12)
prefix="$cache/qt6-mingw-$version-$hash"

if [ -f "$prefix/.complete" ]; then
  say "reused $prefix"
  echo "$prefix"
  exit 0
fi
[ "$cached_only" = 0 ] || exit 3

work="${PLANSET_QT_WORK:-$cache/work-qt6-mingw-$version-$hash}"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/src"

# A private sources list: every Debian registry the machine installs from,
# as deb-src.
sources="$work/apt/sources.list"
: >"$sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$sources"
done
mkdir -p "$work/apt/parts"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/parts/$(basename "$f")"
done
apt_private=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts="$work/apt/parts"
  -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::srcpkgcache="$work/apt/srcpkgcache.bin"
  -o Dir::Cache::pkgcache="$work/apt/pkgcache.bin")

say "fetching the source of qt6-base $deb_version"
if ! apt-get "${apt_private[@]}" update -q >"$work/apt-update.log" 2>&1; then
  fail "the source lists could not be fetched (log $work/apt-update.log)"
fi
if ! (cd "$work/src" && apt-get "${apt_private[@]}" source --download-only -q \
        "qt6-base=$deb_version") >"$work/apt-source.log" 2>&1; then
  cat "$work/apt-source.log" >&2
  fail "the registry does not serve the source of qt6-base $deb_version (its .dsc or a tarball is missing; log $work/apt-source.log)"
fi
dsc=$(ls "$work"/src/qt6-base_*.dsc)
for f in $(awk '/^Files:/{f=1;next} /^[^ ]/{f=0} f{print $3}' "$dsc"); do
  [ -f "$work/src/$f" ] || fail "the registry lacks $f of qt6-base $deb_version"
done
# The upstream tarball alone: Debian's patches are for its Linux build.
tarball=$(ls "$work"/src/qt6-base_*.orig.tar.* | head -n1)
say "unpacking $(basename "$tarball")"
tar -xf "$tarball" -C "$work/src"
srcdir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n1)
step_done "fetching and unpacking the source"

# Debian's source has no src/3rdparty/wintab (the tablet API headers the
# windows platform plugin includes). wine's development package carries
# both headers; they need wine's two A/W naming macros and the tablet API's
# calling-convention macro API.
wintab="$srcdir/src/3rdparty/wintab"
if [ ! -f "$wintab/wintab.h" ]; then
  say "wintab.h and pktdef.h from libwine-dev"
  (cd "$work" && apt-get download -q libwine-dev >"$work/apt-wine.log" 2>&1) ||
    fail "the registry does not serve libwine-dev (log $work/apt-wine.log)"
  dpkg-deb -x "$work"/libwine-dev_*.deb "$work/wine"
  mkdir -p "$wintab"
  for h in wintab.h pktdef.h; do
    found=$(find "$work/wine" -name "$h" | head -n1)
    [ -n "$found" ] || fail "libwine-dev has no $h"
    {
      echo "/* $h from wine's headers; wine's A/W naming macros for a plain Windows build. */"
      echo "#ifndef WINELIB_NAME_AW"
      echo "# ifdef UNICODE"
      echo "#  define WINELIB_NAME_AW(func) func##W"
      echo "# else"
      echo "#  define WINELIB_NAME_AW(func) func##A"
      echo "# endif"
      echo "#endif"
      echo "#ifndef DECL_WINELIB_TYPE_AW"
      echo "# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;"
      echo "#endif"
      echo "#ifndef API"
      echo "# define API WINAPI"
      echo "#endif"
      cat "$found"
    } >"$wintab/$h"
  done
fi

# The compilers for the target; the host's Qt for its tools.
toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

build="$work/build"
mkdir -p "$build"
step_done "wintab headers and the toolchain file"
say "configuring (log $work/configure.log)"
if ! (cd "$build" && "$srcdir/configure" -prefix "$prefix" "${configure_options[@]}" -- \
        -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1; then
  tail -n 40 "$work/configure.log" >&2
  fail "configure failed (log $work/configure.log)"
fi
step_done "configure"
say "building with $jobs jobs (log $work/build.log)"
if ! cmake --build "$build" --parallel "$jobs" >"$work/build.log" 2>&1; then
  grep -m 20 -B2 -A8 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
  fail "the build failed (log $work/build.log)"
fi
step_done "build with $jobs jobs"
rm -rf "$prefix"
cmake --install "$build" >"$work/install.log" 2>&1 || fail "install failed (log $work/install.log)"
for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
    plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll; do
  [ -f "$prefix/$f" ] || fail "the installed Qt lacks $f"
done
printf '%s\n' "qt6-base $deb_version" "${configure_options[@]}" >"$prefix/.complete"
step_done "install"
cpu_now
say "in all: $((SECONDS - total_wall)) s, processor time $((cpu - total_cpu)) s"
[ -n "${PLANSET_QT_WORK:-}" ] || rm -rf "$work"
say "installed $prefix"
echo "$prefix"
