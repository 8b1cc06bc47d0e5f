#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what is needed, builds everything, and runs every test (CTest
# prints the summary). Tests are switched back on in case scripts/run.sh
# built the same folder without them.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DQUELMORA_BUILD_TESTS=ON
cd build
# A test that runs out of time gets one more run (tst_filedialogs has twice
# stalled under extreme load); a test that fails is not run again.
ctest --output-on-failure -j"$(nproc)" --repeat after-timeout:2
