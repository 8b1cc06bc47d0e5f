#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Our barcode tool against Debian's zbarimg on a generated set: 40 QR images
# (qrencode) in every format the tools read, each with one of eight changes
# (JPEG quality 30, rotation, blur, colour ink, shrinking, noise, perspective,
# 16-bit grey). Prints every image whose output differs and the counts.
# Target: no difference; every image zbarimg reads, ours reads the same.
# Usage: bench/decode_rate/generated_zbar.sh   (run by hand, not in CI)
set -eu
build=$("$(dirname "$0")/../build.sh" quelmora_zbarimg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for i in $(seq 1 40); do
  text="Generated $i $(head -c $((i * 7)) /dev/zero | tr '\0' 'z')"
  qrencode -s $((2 + i % 5)) -o base.png "$text"
  case $((i % 8)) in
    0) convert base.png -quality 30 "img$i.jpg" ;;
    1) convert base.png -rotate 17 "img$i.png" ;;
    2) convert base.png -blur 0x1.2 "img$i.webp" ;;
    3) convert base.png -fill '#884422' -opaque black "img$i.gif" ;;
    4) convert base.png -resize 63% "img$i.bmp" ;;
    5) convert base.png -seed "$i" -attenuate 0.6 +noise Gaussian "img$i.tif" ;;
    6) convert base.png -distort Perspective '0,0 10,5  100,0 95,10  0,100 0,90  100,100 100,100' \
         "img$i.png" ;;
    7) convert base.png -depth 16 -colorspace Gray "img$i.png" ;;
  esac
done
rm base.png
images=0 same=0 debian_read=0 ours_read=0
for f in img*; do
  debian=$(/usr/bin/zbarimg --nodbus -Sqrcode.binary "$f" 2>/dev/null; echo "status $?")
  ours=$("$build/tools/zbarimg" --nodbus -Sqrcode.binary "$f" 2>/dev/null; echo "status $?")
  images=$((images + 1))
  if [ "$debian" = "$ours" ]; then same=$((same + 1)); else echo "differs: $f"; fi
  case "$debian" in *"status 0") debian_read=$((debian_read + 1)) ;; esac
  case "$ours" in *"status 0") ours_read=$((ours_read + 1)) ;; esac
done
echo "images $images, same output and status $same, read by Debian's zbarimg $debian_read, by ours $ours_read"
