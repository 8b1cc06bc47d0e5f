#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes seeded variants of one image (turned, scaled, shifted, noisy, blurred
a little) into a folder: the neighbourhood of an image that once broke a
decoder, where others like it are likeliest.

Usage: variants.py IMAGE OUTPUT-FOLDER [--count N] [--seed N]
"""

import argparse
import os
import random
import subprocess

CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("folder")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = random.Random(args.seed)
    for i in range(args.count):
        steps = ["-background", "white", "-rotate", f"{rng.uniform(-4, 4):.2f}",
                 "-resize", f"{rng.uniform(80, 125):.1f}%",
                 "-roll", f"+{rng.randint(0, 6)}+{rng.randint(0, 6)}"]
        if rng.random() < 0.5:
            steps += ["-blur", f"0x{rng.uniform(0.3, 1.2):.2f}"]
        if rng.random() < 0.5:
            steps += ["-attenuate", f"{rng.uniform(0.2, 1.0):.2f}", "+noise", "Gaussian"]
        subprocess.run([CONVERT, "-seed", str(args.seed * 100000 + i), args.image] + steps +
                       ["-strip", os.path.join(args.folder, f"variant-{i:04}.png")], check=True)


if __name__ == "__main__":
    main()
