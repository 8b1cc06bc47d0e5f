#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Hostile small files (tests/decoders/oversized_corpus.py): per case the exit
# status, wall time and peak memory of QRCode before (BASELINE, default
# /work/baseline-program) and after (this tree), and of our barcode tool.
# A run longer than LIMIT seconds (default 120) is stopped and shown as such.
# Target: each refused (status 3 or 4) within about a second and a few hundred MB.
# Usage: bench/oversized/run.sh   (run by hand, not in CI)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
baseline="${BASELINE:-/work/baseline-program}"
limit="${LIMIT:-120}"
build=$("$here/../build.sh" QRCode quelmora_zbarimg)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../../tests/decoders/oversized_corpus.py" "$work/corpus" > "$work/cases.tsv"
mkdir "$work/cwd"

# One run: "status seconds peak-MB", status "killed" past the limit.
measure() {
  if /usr/bin/time -f "%e %M" -o "$work/time" timeout -s KILL "$limit" "$@" \
    >/dev/null 2>&1; then status=0; else status=$?; fi
  [ "$status" -eq 137 ] && status=killed
  tail -n 1 "$work/time" | awk -v s="$status" '{ printf "%s %.2f %.0f", s, $1, $2 / 1024 }'
}

printf '%-34s %5s | %-22s | %-22s | %-22s\n' "case" "bytes" "QRCode before" \
  "QRCode after" "barcode tool after"
printf '%-34s %5s | %-22s | %-22s | %-22s\n' "" "" "status s MB" "status s MB" "status s MB"
while IFS="$(printf '\t')" read -r name expected; do
  file="$work/corpus/$name"
  before="(no baseline)"
  if [ -x "$baseline/QRCode" ]; then
    before=$(cd "$work/cwd" && measure "$baseline/QRCode" type=decode "output=$file")
  fi
  after=$(cd "$work/cwd" && measure "$build/program/QRCode" type=decode "output=$file")
  tool=$(measure "$build/tools/zbarimg" --nodbus -Sqrcode.binary "$file")
  printf '%-34s %5s | %-22s | %-22s | %-22s\n' "$name" "$(wc -c < "$file")" "$before" "$after" \
    "$tool"
done < "$work/cases.tsv"
