#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds everything (the programs included) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs the whole test suite
# there. Any sanitizer report fails the test that met it. Extra arguments go
# to ctest (e.g. -R tst_decodezbar).
set -eu
cd "$(dirname "$0")/.."
jobs="${JOBS:-4}"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMORA_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
cd build-sanitize
ctest -j"$jobs" --output-on-failure "$@"
