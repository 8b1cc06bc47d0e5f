#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package and runs the quelmora-scan tests on Debian 13
# (trixie), whose zxing-cpp is 2.x, in a tree made with mmdebstrap. Run by
# hand as root (a chroot), not in CI: it fetches trixie's packages.
# Usage: scripts/build-on-trixie.sh [WORK_DIR]
#   WORK_DIR keeps the tree between runs (default: a temporary folder that is
#   removed afterwards). The sources are a fresh clone of HEAD.
# Needs mmdebstrap and git; MIRROR picks another Debian mirror.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mirror="${MIRROR:-http://deb.debian.org/debian}"
if [ "$(id -u)" -ne 0 ]; then
  echo "build-on-trixie.sh: run it as root (it builds in a chroot)" >&2
  exit 2
fi
work="${1:-}"
if [ -z "$work" ]; then
  work=$(mktemp -d)
  cleanup_work=1
else
  mkdir -p "$work"
  cleanup_work=0
fi
tree="$work/trixie"

# Build-Depends from debian/control, and what the tests of quelmora-scan run.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" |
  sed -e 's/^Build-Depends://' -e '/^[A-Z]/d' -e 's/([^)]*)//g' -e 's/,/ /g' | tr -s ' \n' ' ')
packages="build-essential dpkg-dev fakeroot git ca-certificates $build_depends
  python3 qrencode imagemagick parallel zbar-tools qt6-image-formats-plugins"
packages=$(echo $packages | tr ' ' ',')

mounted=""
cleanup() {
  for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
  if [ "$cleanup_work" = 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT INT TERM

if [ ! -x "$tree/usr/bin/cmake" ]; then
  rm -rf "$tree"
  echo "== mmdebstrap --variant=apt trixie"
  mmdebstrap --variant=apt --include="$packages" trixie "$tree" "$mirror"
fi
for m in proc dev dev/pts; do
  mkdir -p "$tree/$m"
  case "$m" in
    proc) mount -t proc proc "$tree/proc" ;;
    *) mount --bind "/$m" "$tree/$m" ;;
  esac
  mounted="$tree/$m $mounted"
done

rm -rf "$tree/src"
mkdir -p "$tree/src"
git clone -q "$root" "$tree/src/quelmora"
git -C "$root" diff --quiet HEAD || echo "note: uncommitted changes are not in the build (a clone of HEAD)" >&2

chroot "$tree" /bin/sh -eu -c '
  echo "== Debian $(cat /etc/debian_version), zxing-cpp $(dpkg-query -W -f="\${Version}" libzxing-dev), zbar $(dpkg-query -W -f="\${Version}" libzbar-dev), Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
  cd /src/quelmora
  echo "== dpkg-buildpackage -us -uc -b"
  if DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -us -uc -b >/src/package.log 2>&1; then
    ls /src/*.deb
  else
    tail -n 60 /src/package.log
    exit 1
  fi
  echo "== tests of quelmora-scan"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMORA_BUILD_TESTS=ON >/src/configure.log 2>&1 ||
    { tail -n 40 /src/configure.log; exit 1; }
  tests="tst_quelmorascan tst_scanscripts tst_scanterminal tst_scanbatch tst_concurrentscans tst_privatefolders tst_sharedoutput tst_stalledtools"
  cmake --build build -j4 --target quelmora-scan quelmora-scan-worker QRCode $tests >/src/build.log 2>&1 ||
    { grep -B2 -A12 "error" /src/build.log | head -n 80; exit 1; }
  cd build
  ctest --output-on-failure -j4 -R "^($(echo $tests | tr " " "|"))\$"
'
