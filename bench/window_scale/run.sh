#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The window's scan run as its results list grows, in the real window under
# Xvfb, in turns:
#  - list growth: SHORT and LONG listed files that are not present, so that no
#    decoder runs and each image costs only the window's own work (bar, event
#    pumps, the row);
#  - decoding: DECODED entries (20 small generated QR images, listed over and
#    over) in the window, and the same list through quelmora-scan
#    --per-image-tools (the same decoders, a barcode tool per image, without
#    the window).
# Prints each round, the medians per image and two ratios:
#   length: window per image at LONG / at SHORT rows   (target <= 1.1)
#   window: window per image / --per-image-tools per image   (target <= 1.3)
# Usage: bench/window_scale/run.sh [rounds] [short] [long] [decoded]
#        (run by hand, not in CI; defaults 3 2000 20000 2000)
# BUILD=DIR uses an existing build folder configured with -DQUELMORA_BUILD_BENCH=ON
# (to compare two versions) instead of building build-bench.
set -eu
rounds="${1:-3}"
short="${2:-2000}"
long="${3:-20000}"
decoded="${4:-2000}"
build="${BUILD:-$("$(dirname "$0")/../build.sh" window_scale_bench quelmora-scan QRCode)}"
program="$build/program"

work=$(mktemp -d)
mkdir -m 700 "$work/temp-window" "$work/temp-tools"
mkdir "$work/images"
mkdir -m 700 "$work/home"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export XDG_RUNTIME_DIR="$work/home"

for i in $(seq 1 20); do
  qrencode -s 2 -m 2 -o "$work/images/code-$i.png" "Quelmora window scale $i"
done
set -- "$work"/images/*.png
: > "$work/list"
n=0
while [ "$n" -lt "$decoded" ]; do
  for image in "$@"; do
    [ "$n" -lt "$decoded" ] && printf '%s\n' "$image" >> "$work/list"
    n=$((n + 1))
  done
done

now() { date +%s%N; }
# window COUNT IMAGE...: ms per image
window() {
  count=$1
  shift
  TEMP="$work/temp-window" "$build/bench/window_scale_bench" "$program" "$count" "$@" |
    awk '{ print $3 }'
}
tools() {
  start=$(now)
  TEMP="$work/temp-tools" "$program/quelmora-scan" --per-image-tools --files-from "$work/list" \
    -o "$work/tools.txt" || true
  end=$(now)
  awk -v ns=$((end - start)) -v n="$decoded" 'BEGIN { printf "%.3f\n", ns / 1e6 / n }'
}

: > "$work/short"; : > "$work/long"; : > "$work/decoded"; : > "$work/tools"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ms per image: not present@$short  not present@$long  window@$decoded  per-image-tools@$decoded"
for r in $(seq 1 "$rounds"); do
  a=$(window "$short" "$work/absent.png")
  b=$(window "$long" "$work/absent.png")
  c=$(window "$decoded" "$@")
  d=$(tools)
  echo "$a" >> "$work/short"; echo "$b" >> "$work/long"
  echo "$c" >> "$work/decoded"; echo "$d" >> "$work/tools"
  echo "round $r: $a  $b  $c  $d"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print v[m] }'; }
ms=$(median "$work/short"); ml=$(median "$work/long")
md=$(median "$work/decoded"); mt=$(median "$work/tools")
echo "median:  $ms  $ml  $md  $mt"
awk -v s="$ms" -v l="$ml" -v d="$md" -v t="$mt" -v short="$short" -v long="$long" 'BEGIN {
  printf "length ratio (window per image, %d / %d rows): %.2f   (target <= 1.1)\n", long, short, l / s
  printf "window ratio (window / --per-image-tools): %.2f   (target <= 1.3)\n", d / t
}'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
