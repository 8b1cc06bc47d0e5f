#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Scan speed: the window's scan run (quelmora-scan --per-image-tools) over 200
# generated QR images against two shell loops without the program, in turns
# in one run:
#  - "zbarimg loop": per image, write the same kind of zbar.sh, run it with
#    Debian's zbarimg, read Result.dec;
#  - "today's pair": the same, and when zbar reads nothing, today's QRCode
#    (BASELINE, default /work/baseline-program) and its Result.dec.
# Prints each round and the median time per image of each, and the ratios.
# Target: scan run <= 0.25 x the zbarimg loop.
# Usage: bench/scan_speed/run.sh [rounds]   (run by hand, not in CI)
set -eu
rounds="${1:-5}"
baseline="${BASELINE:-/work/baseline-program}"
build=$("$(dirname "$0")/../build.sh" quelmora-scan QRCode)
program="$build/program"
if [ ! -x "$baseline/QRCode" ]; then
  echo "no baseline QRCode in $baseline (set BASELINE)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images="$work/images"
mkdir -p "$images" "$work/temp-program" "$work/temp-loop" "$work/reader"
chmod 700 "$work/temp-program" "$work/temp-loop"

# 200 images of different sizes; every tenth is inverted, which zbar cannot
# read, so the QR reader's path is timed too.
count=200
for i in $(seq 1 "$count"); do
  text="Quelmora scan speed image $i $(head -c $((i * 3)) /dev/zero | tr '\0' 'x')"
  qrencode -s 4 -m 4 -o "$images/image $i.png" "$text"
  if [ $((i % 10)) -eq 0 ]; then
    convert "$images/image $i.png" -negate "$images/image $i.png"
  fi
done

now() { date +%s%N; }
# Division in floating point: div a b.
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

run_program() {
  # --per-image-tools: the window's scan run (a barcode tool and a reader
  # process per image), not the batch engine (bench/cli_throughput).
  TEMP="$work/temp-program" "$program/quelmora-scan" --per-image-tools "$images" \
    -o "$work/program.txt" || true
}

# Single quotes around a path, a quote inside as '\'' (no process started).
quote() { local q="'\\''"; printf -v "$1" "'%s'" "${2//\'/$q}"; }

# Kept lean, so that it times the tools rather than the shell: builtins only,
# apart from the tool invocations themselves. With "pair", today's QRCode
# reads what zbar missed.
run_loop() {
  local mode="$1" T="$work/temp-loop" decoded=0 r img tool script result line
  cp /usr/bin/zbarimg "$T/zbarimg"
  chmod 700 "$T/zbarimg"
  quote tool "$T/zbarimg"
  quote result "$T/Result.dec"
  local back="$PWD"
  cd "$work/reader"
  for img in "$images"/*; do
    quote line "$img"
    printf '%s --nodbus -Sqrcode.binary %s > %s #\r\n' "$tool" "$line" "$result" > "$T/zbar.sh"
    sh "$T/zbar.sh" 2>/dev/null || true
    r=
    IFS= read -r -d '' r < "$T/Result.dec" || true
    if [ -z "$r" ] && [ "$mode" = pair ]; then
      : > Result.dec
      "$baseline/QRCode" type=decode "output=$img" 2>/dev/null || true
      IFS= read -r -d '' r < Result.dec || true
    fi
    [ -n "$r" ] && decoded=$((decoded + 1))
  done
  cd "$back"
  rm -f "$T/zbarimg" "$T/zbar.sh" "$T/Result.dec" "$work/reader/Result.dec"
  echo "$decoded" > "$work/$mode-decoded"
}

# Nanoseconds of one side in one round, appended to a list per side.
timed() {
  local side="$1" t0 t1
  shift
  t0=$(now); "$@"; t1=$(now)
  echo $((t1 - t0)) >> "$work/$side.ns"
}
median_ms_per_image() {
  sort -n "$work/$1.ns" | awk -v n="$count" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f", m / n / 1e6 }'
}

for round in $(seq 1 "$rounds"); do
  # Turns rotate which side goes first, so none always gets the warmest cache.
  case $((round % 3)) in
    1) timed scan run_program; timed zbar run_loop zbar; timed pair run_loop pair ;;
    2) timed zbar run_loop zbar; timed pair run_loop pair; timed scan run_program ;;
    0) timed pair run_loop pair; timed scan run_program; timed zbar run_loop zbar ;;
  esac
  printf 'round %d: scan run %.2f, zbarimg loop %.2f, today'"'"'s pair %.2f ms/image\n' "$round" \
    "$(div "$(tail -n 1 "$work/scan.ns")" $((count * 1000000)))" \
    "$(div "$(tail -n 1 "$work/zbar.ns")" $((count * 1000000)))" \
    "$(div "$(tail -n 1 "$work/pair.ns")" $((count * 1000000)))"
done

# Decoded rows name the image by its file name, the others by the full path.
scan_decoded=$(tail -n +2 "$work/program.txt" | grep -c -v -e '^/' -e $'^\r$' || true)
scan=$(median_ms_per_image scan)
zbar=$(median_ms_per_image zbar)
pair=$(median_ms_per_image pair)
echo
printf '%-24s %10s %22s\n' "" "decoded" "ms per image (median)"
printf '%-24s %10s %22s\n' "scan run (quelmora-scan)" "$scan_decoded/$count" "$scan"
printf '%-24s %10s %22s\n' "zbarimg loop" "$(cat "$work/zbar-decoded")/$count" "$zbar"
printf '%-24s %10s %22s\n' "today's pair loop" "$(cat "$work/pair-decoded")/$count" "$pair"
printf 'scan run / zbarimg loop: %.3f (target <= 0.25)\n' "$(div "$scan" "$zbar")"
printf 'scan run / today'"'"'s pair loop: %.3f\n' "$(div "$scan" "$pair")"
