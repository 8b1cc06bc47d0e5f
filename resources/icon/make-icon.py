#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws the application icon: a QR-like symbol (finder and timing patterns
and a fixed pseudo-random fill) on a white tile. Run to regenerate
quelmora.png (the window's icon), quelmora.svg and the menu's icons in
hicolor/SIZE/quelmora.png; needs only the standard library."""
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


HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SUBSAMPLES = 8  # per pixel and axis, for the sizes the grid does not fit


def png(rows, size=SIZE):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dark_at(grid, x, y):
    """Whether a point of the 128-unit tile lies on a dark module."""
    mx, my = (x - OFFSET) / MODULE_PX, (y - OFFSET) / MODULE_PX
    return 0 <= mx < MODULES and 0 <= my < MODULES and grid[int(my)][int(mx)]


def scaled_rows(grid, size):
    """The tile drawn at `size` pixels, each pixel the share of dark it covers."""
    unit = SIZE / size / SUBSAMPLES
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            dark = sum(dark_at(grid, (px * SUBSAMPLES + i + 0.5) * unit,
                               (py * SUBSAMPLES + j + 0.5) * unit)
                       for i in range(SUBSAMPLES) for j in range(SUBSAMPLES))
            share = dark / SUBSAMPLES ** 2
            row.extend(round(l + (d - l) * share) for d, l in zip(DARK, LIGHT))
        rows.append(row)
    return rows


def svg(grid):
    """One path of the dark modules, a rectangle per run of a row, so that no
    renderer shows seams between neighbouring modules."""
    runs = []
    for y in range(MODULES):
        x = 0
        while x < MODULES:
            if not grid[y][x]:
                x += 1
                continue
            start = x
            while x < MODULES and grid[y][x]:
                x += 1
            runs.append(f"M{OFFSET + start * MODULE_PX} {OFFSET + y * MODULE_PX}"
                        f"h{(x - start) * MODULE_PX}v{MODULE_PX}h{-(x - start) * MODULE_PX}z")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">\n'
            f'<rect width="{SIZE}" height="{SIZE}" fill="#{"%02X%02X%02X" % LIGHT}"/>\n'
            f'<path fill="#{"%02X%02X%02X" % DARK}" d="{"".join(runs)}"/>\n</svg>\n')


def main():
    grid = symbol()
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "quelmora.svg"), "w", encoding="utf-8") as f:
        f.write(svg(grid))
    for size in HICOLOR_SIZES:
        folder = os.path.join(here, "hicolor", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "quelmora.png"), "wb") as f:
            f.write(png(scaled_rows(grid, size), size))
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            my, mx = (py - OFFSET) // MODULE_PX, (px - OFFSET) // MODULE_PX
            inside = 0 <= my < MODULES and 0 <= mx < MODULES and py >= OFFSET and px >= OFFSET
            row.extend(DARK if inside and grid[my][mx] else LIGHT)
        rows.append(row)
    target = os.path.join(here, "quelmora.png")
    with open(target, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
