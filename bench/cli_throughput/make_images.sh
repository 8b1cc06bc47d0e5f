#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Writes COUNT small QR images into FOLDER, the same ones on every run: most
# dark on light (zbar reads them), every seventh light on dark (only the
# reader reads it), every fiftieth without any code. Module sizes 2 to 5
# pixels, like screenshots of codes.
# Usage: make_images.sh FOLDER COUNT
set -eu
folder="$1"
count="$2"
mkdir -p "$folder"
for i in $(seq 1 "$count"); do
  name=$(printf '%s/img%05d.png' "$folder" "$i")
  if [ $((i % 50)) -eq 0 ]; then
    convert -size $((120 + i % 80))x$((120 + i % 80)) xc:white -fill black \
      -draw "rectangle 20,20 60,60" "$name"
    continue
  fi
  text="https://example.com/item/$i?ref=$(printf '%08x' $((i * 2654435761 % 4294967296)))"
  qrencode -s $((2 + i % 4)) -m 4 -o "$name" "$text"
  if [ $((i % 7)) -eq 0 ]; then
    convert "$name" -negate "$name"
  fi
done
