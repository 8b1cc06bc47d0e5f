#!/bin/sh
# Builds the benchmarks into build-bench and prints RunAndWait's cost per call
# against a bare spawn and wait. Usage: bench/runandwait_overhead/run.sh [calls]
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELMORA_BUILD_TESTS=OFF -DQUELMORA_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j8 --target runandwait_overhead >/dev/null
exec build-bench/bench/runandwait_overhead "${1:-300}"
