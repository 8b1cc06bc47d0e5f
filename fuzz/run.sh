#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, makes their seed corpus, and runs each target
# for SECONDS, JOBS at a time. Prints one line per target: runs, findings
# (crash, leak, timeout or out-of-memory inputs, kept in BUILD/artifacts/),
# slow inputs (above 10 s each, kept there too), and coverage (cov: edges,
# ft: features) at the start and the end. Exits 1 when any target found
# something or did not run.
#
# Usage: fuzz/run.sh [-b BUILD] [-j JOBS] SECONDS [TARGET...]
#   BUILD defaults to build-fuzz/ in the source tree; the corpus each target
#   grows stays in BUILD/corpus/ for the next run. TARGETs default to all
#   (fuzz_png fuzz_jpeg fuzz_gif fuzz_webp fuzz_tiff fuzz_bmp fuzz_pnm
#   fuzz_image fuzz_zbar fuzz_reader fuzz_read fuzz_symbol fuzz_resume fuzz_listlines fuzz_pdf
#   fuzz_codewire).
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--one" ]; then # internal: one target, run by xargs below
  build=$2 target=$3 seconds=$4
  name=${target#fuzz_}
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs" "$build/seeds/$name"
  rm -f "$build/artifacts/$name"/*
  status=0
  "$build/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" \
    "$build/corpus/$name" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1 || status=$?
  log="$build/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  start=$(grep -m 1 'INITED' "$log" | sed -n 's/.*\(cov: [0-9]*\) \(ft: [0-9]*\).*/\1 \2/p')
  end=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n 's/.*\(cov: [0-9]*\) \(ft: [0-9]*\).*/\1 \2/p')
  found=$(find "$build/artifacts/$name" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$build/artifacts/$name" -type f -name 'slow-unit-*' | wc -l)
  printf '%-12s runs %-10s findings %-3s slow %-3s start %-20s end %s\n' \
    "$target" "${runs:-?}" "$found" "$slow" "${start:-?}" "${end:-?}"
  if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
    echo "$target: see $log" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  exit "$status"
fi

build="$here/../build-fuzz"
jobs=4
while getopts b:j: option; do
  case $option in
  b) build=$OPTARG ;;
  j) jobs=$OPTARG ;;
  *) sed -n 's/^# \{0,1\}//; 3,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?usage: fuzz/run.sh [-b BUILD] [-j JOBS] SECONDS [TARGET...]}
shift
targets=${*:-fuzz_png fuzz_jpeg fuzz_gif fuzz_webp fuzz_tiff fuzz_bmp fuzz_pnm fuzz_image fuzz_zbar fuzz_reader fuzz_read fuzz_symbol fuzz_resume fuzz_listlines fuzz_pdf fuzz_codewire}

. "$here/setup.sh"
# shellcheck disable=SC2086 # the target list splits on blanks
printf '%s\n' $targets | xargs -P "$jobs" -I '{}' sh "$0" --one "$build" '{}' "$seconds"
