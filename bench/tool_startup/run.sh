#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Process time of each decoder tool on one small PNG (one QR code, 116 x 116
# pixels): our barcode tool and QRCode, today's pair (Debian's zbarimg and the
# QRCode in BASELINE, default /work/baseline-program), against /bin/true and
# against ZXingReader (zxing-cpp's own command-line reader). Interleaved
# rounds, medians; peak resident memory of any run.
# Targets: each of our tools <= ZXingReader's time; peak memory <= today's.
# Usage: bench/tool_startup/run.sh [rounds] [runs per round]   (by hand, not in CI)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rounds="${1:-7}"
runs="${2:-20}"
baseline="${BASELINE:-/work/baseline-program}"
for tool in ZXingReader zbarimg qrencode; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: apt-get install zxing-cpp-tools zbar-tools qrencode" >&2
    exit 2
  fi
done
build=$("$here/../build.sh" QRCode quelmora_zbarimg)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qrencode -s 4 -o "$work/small.png" "Quelmora start-up"

set -- \
  "true=/bin/true" \
  "ZXingReader=ZXingReader $work/small.png" \
  "barcode-tool=$build/tools/zbarimg --nodbus -Sqrcode.binary $work/small.png" \
  "QRCode=$build/program/QRCode type=decode output=$work/small.png" \
  "Debian-zbarimg=/usr/bin/zbarimg --nodbus -Sqrcode.binary $work/small.png"
if [ -x "$baseline/QRCode" ]; then
  set -- "$@" "QRCode-before=$baseline/QRCode type=decode output=$work/small.png"
else
  echo "(no baseline QRCode in $baseline: set BASELINE to compare)" >&2
fi
python3 "$here/../support/interleave.py" --rounds "$rounds" --runs "$runs" \
  --ref ZXingReader --cwd "$work" "$@"
