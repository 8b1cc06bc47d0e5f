#!/bin/sh
# Builds the benchmarks into build-bench and prints DecodeZbar's decode rate on
# the QR sample set, with and without the charset mend.
# Usage: bench/zbar_rate/run.sh [samples folder]
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELMORA_BUILD_TESTS=OFF -DQUELMORA_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j8 --target zbar_rate >/dev/null
exec build-bench/bench/zbar_rate "$@" 2>/dev/null
