#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Decode rate on a samples folder (default ../shared/qr-samples, with its
# manifest.tsv): the zbar method alone with our barcode tool and with Debian's
# zbarimg, the QRCode method alone and the scan run's combination, per sample
# folder and in total.
# Usage: bench/decode_rate/run.sh [--misses] [SAMPLES]   (run by hand, not in CI)
set -eu
. "$(dirname "$0")/../samples.sh"
folder=
for a in "$@"; do case $a in --*) ;; *) folder=$a ;; esac; done
samples=$(bench_samples "$folder")
build=$("$(dirname "$0")/../build.sh" decode_rate quelmora-scan)
exec "$build/bench/decode_rate" "$@" "$samples"
