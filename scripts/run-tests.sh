#!/bin/sh
# Installs what is needed, builds everything, and runs every test (CTest
# prints the summary). Tests are switched back on in case scripts/run.sh
# built the same folder without them.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DQUELMORA_BUILD_TESTS=ON
cd build
ctest --output-on-failure -j"$(nproc)"
