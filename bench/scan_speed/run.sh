#!/bin/bash
# Scan speed: quelmora-scan over 200 generated QR images against a shell loop
# that runs the very same tool invocations without the program (per image:
# write zbar.sh, sh zbar.sh, read Result.dec; when it is empty, run QRCode and
# read its Result.dec). Both run in turns in one run; prints the time per image
# of each and their ratio. Target: ratio <= 1.10.
# Usage: bench/scan_speed/run.sh [rounds]   (run by hand, not in CI)
set -eu
rounds="${1:-4}"
build=$("$(dirname "$0")/../build.sh" quelmora-scan QRCode)
program="$build/program"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images="$work/images"
mkdir -p "$images" "$work/temp-program" "$work/temp-loop"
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
  TEMP="$work/temp-program" "$program/quelmora-scan" "$images" -o "$work/program.txt" || true
}

# Single quotes around a path, a quote inside as '\'' (no process started).
quote() { local q="'\\''"; printf -v "$1" "'%s'" "${2//\'/$q}"; }

# Kept lean, so that it times the tools rather than the shell: builtins only,
# apart from the tool invocations themselves.
run_loop() {
  local T="$work/temp-loop" decoded=0 r img tool script result line
  cp "$(command -v zbarimg)" "$T/zbarimg"
  chmod 700 "$T/zbarimg"
  quote tool "$T/zbarimg"
  quote result "$T/Result.dec"
  local back="$PWD"
  cd "$program"
  for img in "$images"/*; do
    quote line "$img"
    printf '%s --nodbus -Sqrcode.binary %s > %s #\r\n' "$tool" "$line" "$result" > "$T/zbar.sh"
    sh "$T/zbar.sh" 2>/dev/null || true
    r=
    IFS= read -r -d '' r < "$T/Result.dec" || true
    if [ -z "$r" ]; then
      : > Result.dec
      ./QRCode type=decode "output=$img" 2>/dev/null || true
      IFS= read -r -d '' r < Result.dec || true
    fi
    [ -n "$r" ] && decoded=$((decoded + 1))
  done
  cd "$back"
  rm -f "$T/zbarimg" "$T/zbar.sh" "$T/Result.dec" "$program/Result.dec"
  echo "$decoded" > "$work/loop-decoded"
}

program_ns=0
loop_ns=0
for round in $(seq 1 "$rounds"); do
  # Turns alternate which side goes first, so neither gets the warmer cache.
  if [ $((round % 2)) -eq 1 ]; then
    t0=$(now); run_program; t1=$(now); run_loop; t2=$(now)
    p=$((t1 - t0)); l=$((t2 - t1))
  else
    t0=$(now); run_loop; t1=$(now); run_program; t2=$(now)
    l=$((t1 - t0)); p=$((t2 - t1))
  fi
  program_ns=$((program_ns + p))
  loop_ns=$((loop_ns + l))
  printf 'round %d: quelmora-scan %.1f ms/image, shell loop %.1f ms/image\n' "$round" \
    "$(div "$p" $((count * 1000000)))" "$(div "$l" $((count * 1000000)))"
done

# Decoded rows name the image by its file name, the others by the full path.
program_decoded=$(tail -n +2 "$work/program.txt" | grep -c -v -e '^/' -e $'^\r$' || true)
echo
printf '%-14s %10s %14s\n' "" "decoded" "ms per image"
printf '%-14s %10s %14.1f\n' "quelmora-scan" "$program_decoded/$count" \
  "$(div "$program_ns" $((rounds * count * 1000000)))"
printf '%-14s %10s %14.1f\n' "shell loop" "$(cat "$work/loop-decoded")/$count" \
  "$(div "$loop_ns" $((rounds * count * 1000000)))"
printf 'ratio quelmora-scan / shell loop: %.3f (target <= 1.10)\n' "$(div "$program_ns" "$loop_ns")"
