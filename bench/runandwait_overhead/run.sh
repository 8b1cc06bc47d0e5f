#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the benchmarks into build-bench and prints RunAndWait's cost per call
# against a bare spawn and wait. Usage: bench/runandwait_overhead/run.sh [calls]
set -eu
build=$("$(dirname "$0")/../build.sh" runandwait_overhead)
exec "$build"/bench/runandwait_overhead "${1:-300}"
