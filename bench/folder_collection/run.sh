#!/bin/sh
# Builds the folder-collection benchmark and runs it once: AddFolderTree into
# the main window's image list against `find TREE -type f` over the same
# generated tree (20,000 files, 2,000 folders, 4 levels), with the event pumps
# and the peak memory.
# Usage: bench/folder_collection/run.sh [TREE] [ROUNDS]
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELMORA_BUILD_BENCH=ON -DQUELMORA_BUILD_TESTS=OFF >/dev/null
if ! cmake --build build-bench -j8 --target folder_collection_bench >build-bench/bench-build.log 2>&1; then
  cat build-bench/bench-build.log
  exit 1
fi
exec build-bench/bench/folder_collection_bench "$@"
