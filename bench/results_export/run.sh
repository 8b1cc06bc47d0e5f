#!/bin/sh
# Times save, copy and workbook export over 10,000 result rows (or $1 rows),
# each with and without the per-cell event pump, in one run.
# Usage: bench/results_export/run.sh [rows]
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELMORA_BUILD_BENCH=ON -DQUELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target results_export_bench >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build-bench/bench/results_export_bench "${1:-10000}"
