# SPDX-License-Identifier: Apache-2.0
# Sourced by run.sh and table.sh, with $here (this folder) and $build set:
# builds the targets into $build, makes the seed corpus once, and sets the
# sanitizers' options unless the caller already has.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"${BUILD_JOBS:-4}" --target fuzz_targets >/dev/null
[ -d "$build/seeds" ] || { sh "$here/make-seeds.sh" "$build/seeds.new" && mv "$build/seeds.new" "$build/seeds"; }

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
