#!/usr/bin/env python3
"""Draws the application icon: a QR-like symbol (finder and timing patterns
and a fixed pseudo-random fill) on a white tile. Run to regenerate
quelmora.png; needs only the standard library."""
import os
import struct
import zlib

MODULES = 21
MODULE_PX = 6
SIZE = 128
OFFSET = (SIZE - MODULES * MODULE_PX) // 2
DARK = (0x1B, 0x2A, 0x4A)
LIGHT = (0xFF, 0xFF, 0xFF)


def symbol():
    grid = [[None] * MODULES for _ in range(MODULES)]

    def finder(top, left):
        for r in range(-1, 8):
            for c in range(-1, 8):
                y, x = top + r, left + c
                if 0 <= y < MODULES and 0 <= x < MODULES:
                    ring = max(abs(r - 3), abs(c - 3))
                    grid[y][x] = ring != 2 and ring != 4

    finder(0, 0)
    finder(0, MODULES - 7)
    finder(MODULES - 7, 0)
    for i in range(8, MODULES - 8):
        grid[6][i] = grid[i][6] = i % 2 == 0
    seed = 0x5EED
    for y in range(MODULES):
        for x in range(MODULES):
            if grid[y][x] is None:
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                grid[y][x] = (seed >> 16) & 1 == 1
    return grid


def png(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    grid = symbol()
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            my, mx = (py - OFFSET) // MODULE_PX, (px - OFFSET) // MODULE_PX
            inside = 0 <= my < MODULES and 0 <= mx < MODULES and py >= OFFSET and px >= OFFSET
            row.extend(DARK if inside and grid[my][mx] else LIGHT)
        rows.append(row)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quelmora.png")
    with open(target, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
