#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Reads one QR code through the installed Python module, by path and by pixels.

    python_check.py --site DIR --image PNG --matrix TXT --text TEXT --corners LIST

Run by library_check.py with PYTHONPATH naming the install's site folder
only. The pixels are qrencode's ASCII picture of the same code (two
characters a module), enlarged to the PNG's 6 pixels a module, so both must
read the same: the text, the bytes, version 2, level M and the corners.
"""

import argparse
import ast
import sys
from pathlib import Path

import numpy

import quelmora


def fail(message):
    print(f"FAIL python: {message}")
    sys.exit(1)


def pixels_of(matrix_file):
    rows = [line[0::2] for line in Path(matrix_file).read_text().splitlines() if line]
    modules = numpy.array([[0 if c == "#" else 255 for c in row] for row in rows], numpy.uint8)
    return numpy.kron(modules, numpy.ones((6, 6), numpy.uint8))


def check_codes(codes, args, what):
    if len(codes) != 1:
        fail(f"{what}: {len(codes)} codes, not one: {codes}")
    code = codes[0]
    read = (code.text, code.bytes, code.version, code.ec_level, code.symbology)
    wanted = (args.text, args.text.encode(), 2, "M", "QR-Code")
    if read != wanted:
        fail(f"{what}: read {read}, not {wanted}")
    corners = ast.literal_eval(args.corners)
    if code.position is None or any(abs(x - ex) > 2 or abs(y - ey) > 2
                                    for (x, y), (ex, ey) in zip(code.position, corners)):
        fail(f"{what}: corners {code.position}, not about {corners}")
    print(f"{what}: {code!r} at {code.position}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--site", "--image", "--matrix", "--text", "--corners"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    module = Path(quelmora.__file__).resolve()
    if Path(args.site).resolve() not in module.parents:
        fail(f"imported {module}, not the installed module in {args.site}")
    print(f"quelmora {quelmora.__version__} from {module}")

    check_codes(quelmora.read_codes(args.image), args, "path")
    grey = pixels_of(args.matrix)
    check_codes(quelmora.read_codes(grey), args, "grey array")
    check_codes(quelmora.read_codes(numpy.dstack([grey] * 3)), args, "RGB array")


if __name__ == "__main__":
    main()
