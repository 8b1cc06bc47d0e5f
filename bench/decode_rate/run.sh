#!/bin/sh
# Decode rate on ../shared/qr-samples: the zbar method alone, the QRCode method
# alone and the scan run's combination, per sample folder and in total.
# Usage: bench/decode_rate/run.sh [--misses] [samples folder]   (run by hand, not in CI)
set -eu
. "$(dirname "$0")/../samples.sh"
folder=
for a in "$@"; do case $a in --*) ;; *) folder=$a ;; esac; done
samples=$(bench_samples "$folder")
build=$("$(dirname "$0")/../build.sh" decode_rate quelmora-scan)
exec "$build/bench/decode_rate" "$@" "$samples"
