#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs every libFuzzer target for SECONDS under AddressSanitizer and
# UndefinedBehaviorSanitizer (built as fuzz/run.sh builds them), PARALLEL at
# a time (3 by default), and prints a Markdown table: runs, runs per minute,
# crashes (crash and leak inputs), slow units (an input that took 2 s or
# more: -report_slow_units=2), timeouts (one input past 30 s), inputs that
# took more than 3 GB, peak RSS, and coverage at the end.
#
# A target that crashes or times out is started again on its corpus for the
# time left, so one finding does not end its share of the run; the runs of
# all its starts are added up and the peak RSS is the largest. Each target
# starts from its seeds and the corpus earlier runs grew (BUILD/corpus/NAME).
# Findings and slow units stay in BUILD/table/NAME/ (emptied at the start),
# with each start's log; the table is followed by a list of them. Exits 1
# when a target found something or did not run.
#
# Usage: fuzz/table.sh [-b BUILD] SECONDS [PARALLEL] [TARGET...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
all="fuzz_png fuzz_jpeg fuzz_gif fuzz_webp fuzz_tiff fuzz_bmp fuzz_pnm fuzz_image fuzz_zbar
fuzz_reader fuzz_read fuzz_symbol fuzz_resume fuzz_listlines fuzz_pdf fuzz_codewire"
slow=2
timeout=30
rss=3072

if [ "${1:-}" = "--one" ]; then # internal: one target, run by xargs below
  build=$2 target=$3 seconds=$4
  name=${target#fuzz_}
  dir="$build/table/$name"
  rm -rf "$dir"
  mkdir -p "$dir" "$build/corpus/$name" "$build/seeds/$name"
  end=$(($(date +%s) + seconds))
  runs=0 peak=0 starts=0 cov=? status=0
  while [ "$(date +%s)" -lt "$end" ]; do
    starts=$((starts + 1))
    log="$dir/run$starts.log"
    # Reads nothing from standard input: xargs's list stays untouched.
    "$build/$target" -max_total_time=$((end - $(date +%s))) -timeout=$timeout \
      -rss_limit_mb=$rss -report_slow_units=$slow -print_final_stats=1 \
      -artifact_prefix="$dir/" "$build/corpus/$name" "$build/seeds/$name" \
      </dev/null >"$log" 2>&1 && status=0 || status=$?
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    m=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
    runs=$((runs + ${n:-0}))
    [ "${m:-0}" -gt "$peak" ] && peak=$m
    c=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    [ -n "$c" ] && cov=$c
    [ "$status" -eq 0 ] && break
    # A slow unit the corpus kept can time out the next start at once: the
    # finding leaves the corpus (its file name is the same hash).
    unit=$(sed -n 's/.*Test unit written to .*-\([0-9a-f]\{40\}\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$unit" ] && [ -f "$build/corpus/$name/$unit" ]; then
      rm -f "$build/corpus/$name/$unit"
    elif ! grep -q INITED "$log"; then
      break # a finding among the seeds ends every start at once
    fi
  done
  count() { find "$dir" -type f -name "$1" | wc -l; }
  crashes=$(($(count 'crash-*') + $(count 'leak-*') + $(count 'minidiff-*')))
  per_minute=$(awk -v r="$runs" -v s="$seconds" 'BEGIN { printf "%.0f", r * 60 / s }')
  printf '| %s | %s | %s | %s | %s | %s | %s | %s MB | %s |\n' "$target" "$runs" \
    "$per_minute" "$crashes" "$(count 'slow-unit-*')" "$(count 'timeout-*')" \
    "$(count 'oom-*')" "$peak" "$cov" >"$dir/row"
  [ "$runs" -gt 0 ] || echo "$target did not run: see $dir/run1.log" >&2
  exit 0
fi

build="$here/../build-fuzz"
while getopts b: option; do
  case $option in
  b) build=$OPTARG ;;
  *) sed -n 's/^# \{0,1\}//; 3,18p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?usage: fuzz/table.sh [-b BUILD] SECONDS [PARALLEL] [TARGET...]}
parallel=${2:-3}
[ $# -ge 2 ] && shift 2 || shift
targets=${*:-$all}
build=$(mkdir -p "$build" && cd "$build" && pwd)

. "$here/setup.sh"
started=$(date -u +%H:%M)
# shellcheck disable=SC2086 # the target list splits on blanks
printf '%s\n' $targets | xargs -P "$parallel" -I '{}' sh "$0" --one "$build" '{}' "$seconds"

echo "$seconds s per target, $parallel at a time, from $started UTC;" \
  "slow unit: $slow s or more, timeout: over $timeout s, OOM: over $rss MB"
echo
echo "| target | runs | runs per minute | crashes | slow units | timeouts | OOMs | peak RSS | cov |"
echo "|---|---|---|---|---|---|---|---|---|"
found=0
for target in $targets; do
  row="$build/table/${target#fuzz_}/row"
  if [ -f "$row" ]; then cat "$row"; else echo "| $target | did not run | | | | | | | |"; found=1; fi
done
# Processor seconds (user and system) of one run of TARGET on FILE.
cpu() {
  /usr/bin/time -f '%U %S' -o "$build/table/time" "$1" -timeout=120 -rss_limit_mb=$rss "$2" \
    >/dev/null 2>&1 || true
  awk '{ print $1 + $2 }' "$build/table/time"
}
echo
for target in $targets; do
  dir="$build/table/${target#fuzz_}"
  for file in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*; do
    [ -f "$file" ] || continue
    case $file in */slow-unit-*) ;; *) found=1 ;; esac
    # Its processor time alone, without the load the table ran under: one
    # run of it, less one run of an empty input.
    printf '' >"$build/table/empty"
    cpu=$(cpu "$build/$target" "$file")
    base=$(cpu "$build/$target" "$build/table/empty")
    echo "$file ($(wc -c <"$file") bytes, $(awk -v a="$cpu" -v b="$base" \
      'BEGIN { printf "%.2f", a - b }') s CPU)"
  done
done
exit "$found"
