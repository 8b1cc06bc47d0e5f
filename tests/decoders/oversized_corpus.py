#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes small image files that claim large or costly pictures, as hostile
or broken files do, into the folder given. Deterministic: the same bytes on
every run. Prints one line per file: name, then the exit status QRCode must
give (3 unreadable, 4 too large); our barcode tool gives 1 for each.

Usage: oversized_corpus.py FOLDER
"""
import os
import struct
import sys
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows=None):
    """An 8-bit grey PNG; its rows all black, compressed, or none at all."""
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    if rows is None:
        data = zlib.compress(b"")
    else:
        raw = (b"\x00" + b"\x00" * width) * rows
        data = zlib.compress(raw, 9)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


def tiff_samples(samples, width, height):
    """A little-endian TIFF with one strip of a few bytes and the given
    SamplesPerPixel: what a strip of that many samples would cost."""
    entries = [
        (256, 4, 1, width),     # ImageWidth
        (257, 4, 1, height),    # ImageLength
        (258, 3, 1, 8),         # BitsPerSample
        (259, 3, 1, 1),         # Compression: none
        (262, 3, 1, 1),         # Photometric: min-is-black
        (273, 4, 1, 0),         # StripOffsets, set below
        (277, 3, 1, samples),   # SamplesPerPixel
        (278, 4, 1, height),    # RowsPerStrip
        (279, 4, 1, 2048),      # StripByteCounts
    ]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    strip_offset = ifd_offset + ifd_size
    out = b"II*\x00" + struct.pack("<I", ifd_offset) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = strip_offset
        if kind == 3:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    return out + bytes(range(256)) * 8


def sparse_xpm(width, height):
    return ("/* XPM */\nstatic char *image[] = {\n\"%d %d 1 1\",\n\". c #FFFFFF\",\n\"..\"\n};\n"
            % (width, height)).encode()


# The smallest GIF: one white pixel. Its sizes are edited below.
TINY_GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
            b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def gif(width, height):
    data = bytearray(TINY_GIF)
    data[6:10] = struct.pack("<HH", width, height)      # logical screen
    data[24:28] = struct.pack("<HH", width, height)     # the frame
    return bytes(data)


def bmp(width, height, compression=0):
    """compression: the header's field as signed; stb_image reads a negative
    one as uncompressed (a fuzzer found it)."""
    info = struct.pack("<IiiHHiIiiII", 40, width, height, 1, 24, compression, 0, 2835, 2835,
                       0, 0)
    pixels = b"\x7f" * 64
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40) + info + pixels


def bmp_cut_in_header(width, height):
    """A BMP that ends inside its own header, before the compression field."""
    return b"BM" + struct.pack("<IHHIIiiHH", 0, 0, 0, 0, 40, width, height, 1, 1)


# A baseline JPEG of 8 x 8 grey pixels, quality 50, written by hand: SOI,
# quantisation table, frame, Huffman tables, one scan, EOI. Its frame size is
# edited below; the scan data then ends long before the picture does.
def jpeg(width, height):
    soi = b"\xff\xd8"
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + bytes([16] * 64)
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    # DC table: one code of length 1 for category 0; AC table: one code of
    # length 1 for EOB.
    dht_dc = b"\xff\xc4" + struct.pack(">H", 20) + b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    dht_ac = b"\xff\xc4" + struct.pack(">H", 20) + b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"
    scan = b"\x00\x00\x00\x00"  # a few blocks of "no change, end of block"
    return soi + dqt + sof + dht_dc + dht_ac + sos + scan + b"\xff\xd9"


def webp_lossless(width, height):
    """A lossless WebP header and ten bytes of a stream (as a fuzzer found
    them): libwebp's one-call decoder made up every missing row."""
    bits = (width - 1) | (height - 1) << 14
    chunk = b"/" + struct.pack("<I", bits) + b"\x0c\xd9D?\x8bL\x92\xe4_\x00"
    body = b"WEBP" + b"VP8L" + struct.pack("<I", len(chunk)) + chunk
    return b"RIFF" + struct.pack("<I", len(body)) + body


CASES = [
    # name, bytes, QRCode's status
    ("tiff-samples-65535.tif", lambda: tiff_samples(65535, 4000, 4000), 3),
    ("tiff-claims-100000x100000.tif", lambda: tiff_samples(1, 100000, 100000), 4),
    ("xpm-sparse-30000x30000.xpm", lambda: sparse_xpm(30000, 30000), 3),
    ("png-strip-1000000x1.png", lambda: png(1000000, 1, rows=1), 4),
    ("png-strip-60x1000000.png", lambda: png(60, 1000000, rows=1000000), 4),
    ("png-claims-100000x100000.png", lambda: png(100000, 100000), 4),
    ("png-claims-7000x7000-no-rows.png", lambda: png(7000, 7000), 3),
    ("jpeg-edited-7000x7000.jpg", lambda: jpeg(7000, 7000), 3),
    ("jpeg-edited-65000x65000.jpg", lambda: jpeg(65000, 65000), 4),
    ("gif-edited-7000x7000.gif", lambda: gif(7000, 7000), 3),
    ("gif-edited-65535x65535.gif", lambda: gif(65535, 65535), 4),
    ("bmp-edited-7000x7000.bmp", lambda: bmp(7000, 7000), 3),
    ("bmp-edited-40000x40000.bmp", lambda: bmp(40000, 40000), 4),
    ("bmp-compression-negative-3000x2000.bmp", lambda: bmp(3000, 2000, -524289), 3),
    ("bmp-cut-in-header-3000x2000.bmp", lambda: bmp_cut_in_header(3000, 2000), 3),
    ("webp-lossless-3890x12545-cut.webp", lambda: webp_lossless(3890, 12545), 3),
    ("ppm-header-7000x7000.ppm", lambda: b"P6\n7000 7000\n255\n", 3),
    ("ppm-header-7000x7000-16bit.ppm", lambda: b"P6\n7000 7000\n65535\n", 3),
    ("pgm-plain-header-7000x7000.pgm", lambda: b"P2 7000 7000 255\n0 0 0\n", 3),
    ("pgm-header-40000x40000.pgm", lambda: b"P5 40000 40000 255\n", 4),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make, status in CASES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())
        print(f"{name}\t{status}")


if __name__ == "__main__":
    main()
