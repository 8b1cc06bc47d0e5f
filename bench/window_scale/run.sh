#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The window's scan run as its results list grows: the real window under Xvfb
# scans SHORT and then LONG listed images (20 small generated QR images,
# listed over and over), and quelmora-scan --per-image-tools (the same
# decoders, a barcode tool and a reader per image, without the window) scans
# the SHORT list, in turns. Prints each round, the medians per image and two
# ratios:
#   length: window per image at LONG / at SHORT   (target <= 1.1)
#   window: window per image / --per-image-tools per image, at SHORT (target <= 1.3)
# Usage: bench/window_scale/run.sh [rounds] [short] [long]   (run by hand, not in CI)
set -eu
rounds="${1:-3}"
short="${2:-2000}"
long="${3:-20000}"
build=$("$(dirname "$0")/../build.sh" window_scale_bench quelmora-scan QRCode)
program="$build/program"

work=$(mktemp -d)
mkdir -m 700 "$work/temp-window" "$work/temp-tools"
mkdir "$work/images" "$work/home"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"

for i in $(seq 1 20); do
  qrencode -s 2 -m 2 -o "$work/images/code-$i.png" "Quelmora window scale $i"
done
set -- "$work"/images/*.png
: > "$work/list"
n=0
while [ "$n" -lt "$short" ]; do
  for image in "$@"; do
    [ "$n" -lt "$short" ] && printf '%s\n' "$image" >> "$work/list"
    n=$((n + 1))
  done
done

now() { date +%s%N; }
window() {
  TEMP="$work/temp-window" "$build/bench/window_scale_bench" "$program" "$1" \
    "$work"/images/*.png |
    awk '{ print $3 }'
}
tools() {
  start=$(now)
  TEMP="$work/temp-tools" "$program/quelmora-scan" --per-image-tools --files-from "$work/list" \
    -o "$work/tools.txt"
  end=$(now)
  awk -v ns=$((end - start)) -v n="$short" 'BEGIN { printf "%.3f\n", ns / 1e6 / n }'
}

: > "$work/short"; : > "$work/long"; : > "$work/tools"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "round  window@$short  window@$long  per-image-tools@$short   (ms per image)"
for r in $(seq 1 "$rounds"); do
  a=$(window "$short")
  b=$(window "$long")
  c=$(tools)
  echo "$a" >> "$work/short"; echo "$b" >> "$work/long"; echo "$c" >> "$work/tools"
  echo "$r      $a         $b          $c"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print v[m] }'; }
ms=$(median "$work/short"); ml=$(median "$work/long"); mt=$(median "$work/tools")
echo "median $ms         $ml          $mt"
awk -v s="$ms" -v l="$ml" -v t="$mt" -v short="$short" -v long="$long" 'BEGIN {
  printf "length ratio (window %d / %d rows): %.2f   (target <= 1.1)\n", long, short, l / s
  printf "window ratio (window / --per-image-tools, %d): %.2f   (target <= 1.3)\n", short, s / t
}'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
