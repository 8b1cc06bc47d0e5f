#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Writes the fuzz targets' seed corpus into FOLDER: one folder per target,
# small QR images in each format and its variants, made with qrencode and
# ImageMagick. The same files on every run.
# Usage: fuzz/make-seeds.sh FOLDER
set -eu
out="${1:?usage: make-seeds.sh FOLDER}"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Small pictures keep each run fast: a version-1 code at 2 pixels a module.
qrencode -s 2 -m 2 -o "$work/code.png" "fuzz seed"
qrencode -s 3 -m 1 -l H -o "$work/big.png" "QUELMORA 1234567890"
# Only the format's own data in the file: no dates or other chunks that vary.
c() { convert "$work/code.png" -strip -define png:exclude-chunks=date,time "$@"; }

seed() { # target name: copies $work/name into the target's folder
  mkdir -p "$out/$1"
  cp "$work/$2" "$out/$1/$2"
}

c png8:"$work/palette.png"
c -alpha set -channel A -evaluate set 60% +channel "$work/rgba.png"
c -depth 16 -colorspace sRGB -type TrueColor "$work/rgb16.png"
c -interlace PNG "$work/interlaced.png"
c -quality 60 "$work/grey.jpg"
c -colorspace sRGB -type TrueColor -quality 60 "$work/colour.jpg"
c -interlace JPEG -quality 60 "$work/progressive.jpg"
c -colorspace CMYK -quality 60 "$work/cmyk.jpg"
c "$work/plain.gif"
c -interlace GIF "$work/interlaced.gif"
convert "$work/code.png" "$work/big.png" -strip "$work/frames.gif"
c -define webp:lossless=true "$work/lossless.webp"
c -quality 50 "$work/lossy.webp"
c -compress none "$work/strips.tif"
c -compress lzw -define tiff:rows-per-strip=4 "$work/lzw.tif"
c -alpha set -define tiff:tile-geometry=16x16 -compress zip "$work/tiles.tif"
convert "$work/code.png" "$work/big.png" -strip -compress none "$work/pages.tif"
c "$work/rgb.bmp"
c -type Palette "$work/palette.bmp"
c -alpha set -define bmp:format=bmp4 "$work/rgba.bmp"
c -define bmp:format=bmp2 "$work/core.bmp"
c "$work/raw.pbm"
c "$work/raw.pgm"
c "$work/raw.ppm"
c -compress none "$work/plain.pbm"
c -compress none "$work/plain.pgm"
c -compress none "$work/plain.ppm"
c -depth 16 "$work/raw16.pgm"
c -depth 16 -compress none "$work/plain16.ppm"
cp "$work/code.png" "$work/grey.png"
convert "$work/big.png" -strip "$work/big.pgm"

for f in grey.png palette.png rgba.png rgb16.png interlaced.png; do seed png $f; done
for f in grey.jpg colour.jpg progressive.jpg cmyk.jpg; do seed jpeg $f; done
for f in plain.gif interlaced.gif frames.gif; do seed gif $f; done
for f in lossless.webp lossy.webp; do seed webp $f; done
for f in strips.tif lzw.tif tiles.tif pages.tif; do seed tiff $f; done
for f in rgb.bmp palette.bmp rgba.bmp core.bmp; do seed bmp $f; done
for f in raw.pbm raw.pgm raw.ppm plain.pbm plain.pgm plain.ppm raw16.pgm plain16.ppm; do
  seed pnm $f
done
for f in "$work"/*.*; do seed image "$(basename "$f")"; done
for f in grey.png colour.jpg plain.gif tiles.tif rgb.bmp raw.pgm big.pgm; do seed zbar $f; done
# Raw grey maps put the mutations straight into the pixels.
for f in raw.pgm big.pgm grey.png; do seed reader $f; done
for f in raw.pgm grey.png plain.gif tiles.tif; do seed read $f; done
# PDFs: pages of a code and blank ones, and an encrypted one (make-pdf.py
# writes them: ImageMagick's policy refuses PDF).
pdf="$(dirname "$0")/../tests/fixtures/make-pdf.py"
python3 "$pdf" "$work/pages.pdf" "$work/raw.pgm" blank:40x30 "$work/big.pgm"
python3 "$pdf" "$work/locked.pdf" "$work/raw.pgm" --password seed
for f in pages.pdf locked.pdf; do seed pdf $f; done
# Records of the worker pipe, as a worker writes them for a code.
printf '\001\000\000\000\003\000\000\000\351t\351\004\000\000\000\303\251t\303\251' > "$work/code.wire"
seed codewire code.wire
