#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package from a fresh clone of HEAD in a temporary folder
# and checks it: lintian with and without the overrides (no error, no warning
# but initial-upload-closes-no-bugs), then prints hardening-check and ldd of
# each shipped program (the embedded barcode tool included), of the library
# and of the Python module, and lists each package's files.
# Needs the Build-Depends (sudo apt-get build-dep ./) and lintian, devscripts.
# Usage: scripts/check-package.sh [KEEP_DIR]   (by hand: a full build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work="${1:-}"
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
git clone -q "$root" "$work/quelmora"
cd "$work/quelmora"
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=4}" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 || {
  tail -n 60 "$work/build.log" >&2
  exit 1
}
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
changes="$work/quelmora_${version}_${arch}.changes"
deb="$work/quelmora_${version}_${arch}.deb"

status=0
for mode in "" --no-override; do
  echo "== lintian $mode"
  lintian $mode "$changes" | tee "$work/lintian.txt"
  if grep -E '^(E|W):' "$work/lintian.txt" | grep -vq 'initial-upload-closes-no-bugs'; then
    status=1
  fi
done

echo "== dpkg-deb --info"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
tool="$work/quelmora/build-deb/tools/zbarimg"
for program in "$unpacked"/usr/lib/quelmora/quelmora "$unpacked"/usr/lib/quelmora/QRCode \
  "$unpacked"/usr/lib/quelmora/quelmora-scan "$unpacked"/usr/lib/quelmora/quelmora-scan-worker \
  "$tool"; do
  echo "== ${program#"$work"/}"
  # Fortify is printed, not judged: a program that calls no protectable
  # function with a known size reads "only unprotected functions found".
  hardening-check "$program" >"$work/hardening.txt" || true
  cat "$work/hardening.txt"
  if grep -Eq '(Position Independent Executable|Stack protected|Read-only relocations|Immediate binding): no' \
    "$work/hardening.txt"; then
    status=1
  fi
  ldd "$program" | sed 's/ (0x[0-9a-f]*)//'
done
# The library and the Python module: shared objects, so no PIE of their own.
for package in libquelmora0 python3-quelmora; do
  dpkg-deb -x "$work/${package}_${version}_${arch}.deb" "$unpacked"
done
for library in "$unpacked"/usr/lib/*/libquelmora.so.0 \
  "$unpacked"/usr/lib/python3/dist-packages/quelmora.*.so; do
  echo "== ${library#"$unpacked"/}"
  hardening-check "$library" >"$work/hardening.txt" || true
  cat "$work/hardening.txt"
  if grep -Eq '(Stack protected|Read-only relocations|Immediate binding): no' "$work/hardening.txt"; then
    status=1
  fi
  # The module's libquelmora is the unpacked one, not an installed one.
  LD_LIBRARY_PATH="$(dirname "$(echo "$unpacked"/usr/lib/*/libquelmora.so.0)")" ldd "$library" |
    sed 's/ (0x[0-9a-f]*)//'
done
echo "== the packages"
for package_file in "$work"/*.deb; do
  case "$package_file" in *-dbgsym_*) continue ;; esac
  echo "${package_file#"$work"/}"
  dpkg-deb --contents "$package_file" | awk '{print "    " $6 ($7 ? " " $7 " " $8 : "")}'
done
# The window program carries the tool as resource 101: the copy must be the
# hardened one checked above.
if ! cmp -s "$tool" "$work/quelmora/build-deb/resources/custom/101"; then
  echo "the embedded barcode tool differs from $tool" >&2
  status=1
fi
exit $status
