#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The cost of a PDF page against the same page as an image: six A4 pages at
# 300 dpi (2480 x 3508), a code on every other one, once as one PDF (written
# by tests/fixtures/make-pdf.py) and once as six PNGs, read by quelmora-scan
# with one worker. Prints wall and CPU seconds (the process tree's) per page
# for each, the median of ROUNDS interleaved runs, and the load average.
# Usage: bench/pdf_pages/run.sh [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
rounds=${1:-5}
scan="$root/build/program/quelmora-scan"
[ -x "$scan" ] || "$root/scripts/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

pages=""
for i in 1 2 3 4 5 6; do
  if [ $((i % 2)) -eq 0 ]; then
    qrencode -s 12 -o "$work/code$i.png" "page $i of the benchmark document"
    convert -size 2480x3508 xc:white "$work/code$i.png" -geometry +300+400 -composite \
      -colorspace Gray -depth 8 "$work/page$i.pgm"
  else
    convert -size 2480x3508 xc:white -colorspace Gray -depth 8 \
      -fill black -pointsize 40 -annotate +200+300 "a page of text $i" "$work/page$i.pgm"
  fi
  convert "$work/page$i.pgm" "$work/page$i.png"
  pages="$pages $work/page$i.pgm"
done
# shellcheck disable=SC2086 # the page list splits on blanks
python3 "$root/tests/fixtures/make-pdf.py" "$work/doc.pdf" $pages

measure() { # prints "wall user+sys" of one run
  /usr/bin/time -f '%e %U %S' "$@" >/dev/null 2>"$work/time" || true
  tail -n 1 "$work/time" | awk '{ printf "%s %.2f\n", $1, $2 + $3 }'
}
: >"$work/pdf"
: >"$work/png"
for _ in $(seq "$rounds"); do
  measure "$scan" -q -j 1 --format jsonl "$work/doc.pdf" >>"$work/pdf"
  measure "$scan" -q -j 1 --format jsonl "$work"/page*.png >>"$work/png"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for kind in pdf png; do
  wall=$(cut -d' ' -f1 "$work/$kind" | median)
  cpu=$(cut -d' ' -f2 "$work/$kind" | median)
  printf '%-4s  wall %6.3f s/page  cpu %6.3f s/page\n' "$kind" \
    "$(echo "$wall / 6" | bc -l)" "$(echo "$cpu / 6" | bc -l)"
done
"$scan" --format jsonl "$work/doc.pdf" | head -c 300; echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
