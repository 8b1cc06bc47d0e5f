#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Looks for images that end a QRCode program by a signal (an abort inside a
# decoder, a crash): runs the given QRCode on every PNG and JPEG under the
# folders and counts the exit statuses. Make the folders with make_set.py
# (damaged codes) or variants.py (the neighbourhood of one bad image).
# Usage: bench/damage_rate/abort_sweep.sh QRCODE FOLDER...
set -eu
qrcode=$(realpath "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$@" -name '*.png' -o -name '*.jpg' >"$work/images"
# One working folder per run, so Result.dec files do not meet.
xargs -P4 -I{} sh -c 'd=$(mktemp -d -p "$1"); (cd "$d" && exec "$2" type=decode "output=$3" >/dev/null 2>&1) 2>/dev/null; echo "$? $3"; rm -rf "$d"' \
  _ "$work" "$qrcode" {} <"$work/images" >"$work/statuses"
echo "images: $(wc -l <"$work/images")"
echo "exit statuses (count status):"
cut -d' ' -f1 "$work/statuses" | sort | uniq -c
echo "ended by a signal or abort:"
awk '$1 >= 128 { print }' "$work/statuses"
