#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what is needed, builds everything, and runs every test (CTest
# prints the summary). Tests are switched back on in case scripts/run.sh
# built the same folder without them. A run where a test skips fails; as an
# ordinary user, the tests that need root (labelled needs-root, or skipping
# with "needs root") are left to the root pass (.ci/run runs both).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DQUELMORA_BUILD_TESTS=ON
cd build
allow=
if [ "$(id -u)" -ne 0 ]; then
  echo "run-tests.sh: not root: the tests that need root are left to the root pass"
  set -- -LE needs-root
  allow="needs root"
fi
status=0
# A test that runs out of time gets one more run (tst_filedialogs has twice
# stalled under extreme load); a test that fails is not run again. The whole
# output of passing tests is kept for the skip check.
ctest --output-on-failure -j"$(nproc)" --repeat after-timeout:2 \
  --output-junit ctest-results.xml --test-output-size-passed 4000000 "$@" || status=$?
../scripts/check-skips.py ctest-results.xml ${allow:+--allow "$allow"} || status=1
exit $status
