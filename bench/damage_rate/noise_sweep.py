#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Codes under rising Gaussian and impulse noise, and how many each reader reads.

Makes a seeded set with make_set.py's codes (modules of --modules px, 4-8 by
default, and a slight blur as in its noise kind), one kind per noise level
(gauss-A, impulse-A: A is ImageMagick's -attenuate for +noise), then runs
damage_rate.py on it, so the per-kind table is a table per level. With
--grain N each image is made so and then scaled up N times by pixel
replication: noise in specks of N px, modules N times --modules. Every option after the set's own goes to
damage_rate.py (--qrcode NAME=PATH, --peer zxing-wasm, --peer wechat, ...).

Usage: noise_sweep.py OUTPUT-FOLDER [--seed N] [--per-level N] [--modules 4-8]
       [--grain 1]
       --qrcode now=build/program/QRCode [--peer zxing-wasm] [--peer wechat]
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_set import convert, encode, escape, random_text  # noqa: E402

LEVELS = [("gauss", a) for a in (3.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0)] + \
         [("impulse", a) for a in (1.0, 2.0, 3.0, 4.0, 5.0, 6.0)]


def make(folder, seed, per_level, modules, grain):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, "code.png")
        for number, (noise, amount) in enumerate(LEVELS):
            kind = f"{noise}-{amount:g}"
            for i in range(per_level):
                text = random_text(rng)
                module = rng.randint(*modules)
                encode(text, module, rng.choice("LMQH"), 4, base)
                name = f"{kind}-{i:03}.png"
                steps = ["-blur", "0x0.5", "-attenuate", f"{amount}", "+noise",
                         "Gaussian" if noise == "gauss" else "Impulse"]
                if grain > 1:
                    steps += ["-scale", f"{grain * 100}%"]
                convert(base, steps,
                        os.path.join(folder, name), seed * 100000 + number * 1000 + i)
                rows.append((name, kind, text))
    with open(os.path.join(folder, "manifest.tsv"), "w", encoding="utf-8",
              newline="\n") as manifest:
        manifest.write("image\tkind\ttext\n")
        manifest.writelines(f"{name}\t{kind}\t{escape(text)}\n" for name, kind, text in rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--per-level", type=int, default=16)
    parser.add_argument("--modules", default="4-8", help="module sizes in px, LOW-HIGH")
    parser.add_argument("--grain", type=int, default=1, help="noise speck size in px")
    args, readers = parser.parse_known_args()
    low, _, high = args.modules.partition("-")
    make(args.folder, args.seed, args.per_level, (int(low), int(high or low)), args.grain)
    sys.exit(subprocess.run([sys.executable, os.path.join(HERE, "damage_rate.py"), args.folder] +
                            readers).returncode)


if __name__ == "__main__":
    main()
