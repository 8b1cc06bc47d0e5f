#!/bin/sh
# Decode rate on ../shared/qr-samples: the zbar method alone, the QRCode method
# alone and the scan run's combination, per sample folder and in total.
# Usage: bench/decode_rate/run.sh [--misses]   (run by hand, not in CI)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DQUELMORA_BUILD_BENCH=ON -DQUELMORA_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
log=$(mktemp)
if ! cmake --build "$build" -j8 --target decode_rate quelmora-scan >"$log" 2>&1; then
  cat "$log" >&2; rm -f "$log"; exit 1
fi
rm -f "$log"
exec "$build/bench/decode_rate" "$@"
