#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# quelmora-scan's throughput on 2,000 generated QR images against one
# ZXingReader process and one zbarimg process given all 2,000, and against an
# earlier quelmora-scan (BASELINE, when given). Interleaved rounds, medians,
# ratios; then 2,000 vs 10,000 images: time per image and peak memory of the
# whole run (main process and workers). Also checks that the rows equal those
# of --per-image-tools (the window's scan run) on a sample of the images, with
# --window-rows.
# Targets: quelmora-scan <= 0.5 x ZXingReader and <= 0.25 x zbarimg.
# Usage: bench/cli_throughput/run.sh [rounds] [BASELINE_QUELMORA_SCAN]
set -eu
rounds="${1:-5}"
baseline="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
build=$("$here/../build.sh" quelmora-scan QRCode)
scan="$build/program/quelmora-scan"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "making 2,000 images..." >&2
"$here/make_images.sh" "$work/images" 2000
ls "$work/images"/*.png >"$work/list"
mapfile -t images <"$work/list"

measure() { python3 "$here/measure.py" "$@"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times memory cpu
commands=(quelmora-scan ZXingReader zbarimg)
run_one() {
  case "$1" in
  quelmora-scan) measure "$scan" -q -o "$work/out.txt" "${images[@]}" ;;
  ZXingReader) measure ZXingReader -1 "${images[@]}" ;;
  zbarimg) measure zbarimg --nodbus -q "${images[@]}" ;;
  esac
}
for round in $(seq 1 "$rounds"); do
  for name in "${commands[@]}"; do
    read -r wall peak _ used < <(run_one "$name")
    times[$name]+="$wall "
    memory[$name]+="$peak "
    cpu[$name]+="$used "
  done
  echo "round $round of $rounds done" >&2
done
if [ -n "$baseline" ]; then
  echo "today's quelmora-scan, one round..." >&2
  read -r wall peak _ used < <(measure "$baseline" -o "$work/baseline.txt" "${images[@]}")
  times[baseline]="$wall"
  memory[baseline]="$peak"
  cpu[baseline]="$used"
  commands+=(baseline)
fi

med() { tr ' ' '\n' <<<"$1" | grep . | median; }
qs=$(med "${times[quelmora-scan]}")
printf '\n%-26s %10s %12s %14s %18s\n' "2,000 images" "median s" "CPU s" "peak RSS MB" \
  "quelmora-scan / it"
for name in "${commands[@]}"; do
  t=$(med "${times[$name]}")
  c=$(med "${cpu[$name]}")
  m=$(med "${memory[$name]}")
  printf '%-26s %10.3f %12.3f %14.1f %18.3f\n' "$name" "$t" "$c" \
    "$(awk -v m="$m" 'BEGIN { print m / 1024 }')" "$(awk -v a="$qs" -v b="$t" 'BEGIN { print a / b }')"
done
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "targets: quelmora-scan / ZXingReader <= 0.5, quelmora-scan / zbarimg <= 0.25"

# Same rows as the window's scan run, on every 20th image.
sample=()
for ((i = 0; i < ${#images[@]}; i += 20)); do sample+=("${images[$i]}"); done
"$scan" -q --window-rows "${sample[@]}" >"$work/engine.txt" || true
"$scan" -q --per-image-tools "${sample[@]}" >"$work/tools.txt" || true
if cmp -s "$work/engine.txt" "$work/tools.txt"; then
  echo "rows equal to --per-image-tools on ${#sample[@]} images: yes"
else
  echo "rows equal to --per-image-tools on ${#sample[@]} images: NO"
fi
decoded=$(grep -c "^img" "$work/out.txt" || true)
echo "decoded: $decoded of 2000 (every 50th image holds no code)"

# 10,000 images: five copies of the set in subfolders, given as one folder.
for k in 1 2 3 4 5; do cp -r "$work/images" "$work/many/$k" 2>/dev/null ||
  { mkdir -p "$work/many"; cp -r "$work/images" "$work/many/$k"; }; done
printf '\n%-26s %10s %14s %16s\n' "scale" "median s" "peak RSS MB" "ms per image"
for set in 2000 10000; do
  folder="$work/images"
  [ "$set" = 10000 ] && folder="$work/many"
  ts=() ms=()
  for round in 1 2 3; do
    read -r wall peak _ < <(measure "$scan" -q -o "$work/out-$set.txt" "$folder")
    ts+=("$wall") ms+=("$peak")
  done
  t=$(printf '%s\n' "${ts[@]}" | median)
  m=$(printf '%s\n' "${ms[@]}" | median)
  printf '%-26s %10.3f %14.1f %16.3f\n' "$set images (folder)" "$t" \
    "$(awk -v m="$m" 'BEGIN { print m / 1024 }')" "$(awk -v t="$t" -v n="$set" 'BEGIN { print t * 1000 / n }')"
done
echo "output file of 10,000 rows: $(($(stat -c %s "$work/out-10000.txt") / 1024)) kB"
