#!/usr/bin/env bash
# Checks the Debian package as a distribution would: lintian, then an install
# on a fresh Debian 12 (a minimal system made by debootstrap, as root), the
# programs run there, and the package removed and purged, leaving nothing.
#   scripts/test-package.sh [PACKAGE.deb]   (default: the one in build-deb/)
# scripts/package.sh makes the package. The fresh system is made once into
# build-deb/debian12 (from the Debian mirror this machine's apt uses) and
# kept untouched; each run works on a copy of it, build-deb/debian12-run.
set -euo pipefail
cd "$(dirname "$0")/.."

deb="${1:-}"
if [ -z "$deb" ]; then
  deb=$(ls -t build-deb/planset_*.deb 2>/dev/null | head -n 1 || true)
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "test-package: no package (scripts/package.sh makes it)" >&2
  exit 2
fi
deb=$(realpath "$deb")
echo "test-package: $deb"

# --- lintian: no error, no warning -------------------------------------------
# The one tag accepted: the maintainer field names the project's makers
# without a mail address, for the project has none.
lintian_log=build-deb/lintian.log
lintian --no-tag-display-limit --display-info "$deb" >"$lintian_log" 2>&1 || true
cat "$lintian_log"
if grep -E '^[EW]: ' "$lintian_log" | grep -v -E ' (malformed-contact|bogus-mail-host-in-debian-changelog)( |$)' |
    grep -q .; then
  echo "test-package: lintian reports errors or warnings (above)" >&2
  exit 1
fi
echo "test-package: lintian: no error or warning but the missing mail address"

# --- a fresh Debian 12 ------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: the install on a fresh system needs root: skipped" >&2
  exit 0
fi
base=build-deb/debian12
run=build-deb/debian12-run
mirror=$(grep -h -o -E '^(URIs:|deb) +(\[[^]]*\] +)?https?://[^ ]+/debian/?( |$)' \
           /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
         grep -o -E 'https?://[^ ]+' | head -n 1 || true)
if [ ! -f "$base/etc/debian_version" ]; then
  if [ -z "$mirror" ]; then
    echo "test-package: no Debian mirror in this machine's apt sources" >&2
    exit 1
  fi
  rm -rf "$base.part"
  echo "test-package: making a minimal Debian 12 in $base (debootstrap)"
  debootstrap --variant=minbase bookworm "$base.part" "$mirror" >build-deb/debootstrap.log 2>&1 || {
    echo "test-package: debootstrap failed (build-deb/debootstrap.log)" >&2
    exit 1
  }
  mv "$base.part" "$base"
fi

cleanup() {
  if mountpoint -q "$run/proc"; then umount "$run/proc"; fi
}
trap cleanup EXIT
cleanup
if mountpoint -q "$run/proc"; then
  echo "test-package: $run/proc is still mounted" >&2
  exit 1
fi
rm -rf "$run"
cp -a "$base" "$run"
mount -t proc proc "$run/proc"
# The packages this machine has downloaded already, offered to the fresh
# system's apt as its own cache (hard links: no copy, no download of what is
# here at the same version).
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' -exec ln -f -t "$run/var/cache/apt/archives" {} + 2>/dev/null || true

# As a user's session would: HOME set (the runs' journals go below it).
in_root() { chroot "$run" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
                HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
cp "$deb" "$run/tmp/planset.deb"
in_root apt-get update -q >build-deb/chroot-apt.log 2>&1
echo "test-package: apt install ./planset.deb"
in_root apt-get install -y -q --no-install-recommends /tmp/planset.deb >>build-deb/chroot-apt.log 2>&1 || {
  tail -n 30 build-deb/chroot-apt.log >&2
  echo "test-package: the package does not install (build-deb/chroot-apt.log)" >&2
  exit 1
}
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' planset

fail=0
check() {  # check WHAT COMMAND...: runs the command in the fresh system
  local what="$1"; shift
  if in_root "$@" >"$run/tmp/out" 2>&1; then
    echo "test-package: ok: $what"
  else
    echo "test-package: FAILED: $what" >&2
    cat "$run/tmp/out" >&2
    fail=1
  fi
}
check "planset-cli --version" /usr/bin/planset-cli --version
check "planset --version (the window program's libraries all found)" /usr/bin/planset --version
check "manual pages" sh -c 'for p in planset planset-cli; do
    zcat /usr/share/man/man1/$p.1.gz | grep -q "^\.TH" || exit 1; done'
check "help, copyright and changelog in /usr/share/doc/planset" sh -c \
  'test -s /usr/share/doc/planset/Planset.html && test -s /usr/share/doc/planset/copyright &&
   zcat /usr/share/doc/planset/changelog.gz | head -n 1 | grep -q "^planset ("'

# The raster check through the GDAL the package depends on: a 1:500 sheet at
# 200 dpi is 3937 pixels wide; a 300-pixel raster is refused by --strict-size.
mkdir -p "$run/tmp/sheets"
gdal_create -q -of GTiff -outsize 3937 3937 -bands 1 -ot Byte "$run/tmp/sheets/good.tif"
gdal_create -q -of GTiff -outsize 300 300 -bands 1 -ot Byte "$run/tmp/sheets/small.tif"
check "register --strict-size: the right raster registered" sh -c \
  'cd /tmp/sheets && planset-cli register --scale 500 --dpi 200 --x 0 --y 0 --strict-size good.tif && test -s good.TAB'
check "register --strict-size: the 300-pixel raster refused (status 1)" sh -c \
  'cd /tmp/sheets && planset-cli register --scale 500 --dpi 200 --x 0 --y 0 --strict-size small.tif;
   test $? -eq 1 && test ! -e small.TAB'

# The package holds no configuration file: removed, nothing of it stays
# (dpkg --purge finds nothing more to do); then what it brought in goes too.
echo "test-package: apt remove, dpkg --purge, apt autoremove"
removal=0
in_root apt-get remove -y -q planset >>build-deb/chroot-apt.log 2>&1 || removal=1
in_root dpkg --purge planset >>build-deb/chroot-apt.log 2>&1 || removal=1
in_root apt-get autoremove --purge -y -q >>build-deb/chroot-apt.log 2>&1 || removal=1
if [ "$removal" -ne 0 ]; then
  echo "test-package: FAILED: the removal (build-deb/chroot-apt.log)" >&2
  fail=1
fi
left=$(in_root sh -c 'ls -d /usr/bin/planset /usr/bin/planset-cli /usr/share/doc/planset /usr/share/planset \
         /usr/share/man/man1/planset.1.gz /usr/share/man/man1/planset-cli.1.gz 2>/dev/null; true')
status=$(in_root dpkg-query -W -f='${Status}' planset 2>/dev/null || true)
if [ -n "$left" ] || { [ -n "$status" ] && [ "$status" != "unknown ok not-installed" ]; }; then
  echo "test-package: FAILED: left after the purge: ${left:-} ${status:+(dpkg: $status)}" >&2
  fail=1
else
  echo "test-package: ok: removed and purged, nothing left"
fi
cleanup
if [ "$fail" -eq 0 ]; then
  rm -rf "$run"
  echo "test-package: passed"
fi
exit $fail
