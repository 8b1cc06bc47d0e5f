#!/bin/sh
# Decode rate on ../shared/qr-samples: the zbar method alone, the QRCode method
# alone and the scan run's combination, per sample folder and in total.
# Usage: bench/decode_rate/run.sh [--misses]   (run by hand, not in CI)
set -eu
build=$("$(dirname "$0")/../build.sh" decode_rate quelmora-scan)
exec "$build/bench/decode_rate" "$@"
