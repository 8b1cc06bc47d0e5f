#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the benchmarks into build-bench and prints DecodeZbar's decode rate on
# the QR sample set, with and without the charset mend.
# Usage: bench/zbar_rate/run.sh [samples folder]   (default ../shared/qr-samples)
set -eu
. "$(dirname "$0")/../samples.sh"
samples=$(bench_samples "${1:-}")
build=$("$(dirname "$0")/../build.sh" zbar_rate)
exec "$build"/bench/zbar_rate "$samples" 2>/dev/null
