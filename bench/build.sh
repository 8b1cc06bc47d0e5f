#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Configures and builds the named targets in the benchmarks' own Release build
# folder (BUILD_DIR, default build-bench at the top of the tree), then prints
# that folder. On a failed build it shows the build log and fails.
# Usage: build=$(bench/build.sh TARGET...)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELMORA_BUILD_BENCH=ON -DQUELMORA_BUILD_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target "$@" >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi
echo "$build"
