#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes a seeded set of damaged QR images, with their texts, into a folder.

Kinds: clean controls; Gaussian or impulse noise; blur of 0.5-0.8 module;
perspective + blur + noise + low contrast + JPEG quality 30 together; modules
of 2 px or less; and pictures with no code at all, to count false reads and
what a miss costs. Then harder kinds, made after those so that the first six
stay byte for byte what earlier seeds gave: noise-heavy (Gaussian or impulse
noise that hides half the codes), blur-heavy (blur of 0.5-0.8 module on
modules of 3-5 px, with slight noise) and tiny (modules of 1.2-1.8 px, most of
them noisy or soft). One seed gives the same set with the same qrencode and
ImageMagick, so tune on one seed and check on another.

manifest.tsv: image, kind, text (backslash, tab, LF, CR escaped as \\\\, \\t,
\\n, \\r; empty for no code).

Usage: make_set.py OUTPUT-FOLDER [--seed N] [--per-kind N]
"""

import argparse
import os
import random
import subprocess
import tempfile

CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
KINDS = ["clean", "noise", "blur", "combined", "small", "none", "noise-heavy", "blur-heavy",
         "tiny"]
WORDS = ("quelmora scan order ticket invoice river stone amber delta north label parcel "
         "harbour lantern meadow copper violet orbit signal window garden").split()


def random_text(rng):
    shape = rng.choice(["url", "words", "digits", "upper"])
    if shape == "url":
        path = "/".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4)))
        return f"https://www.{rng.choice(WORDS)}.example/{path}?id={rng.randint(0, 99999)}"
    if shape == "digits":
        return "".join(rng.choice("0123456789") for _ in range(rng.randint(8, 60)))
    if shape == "upper":
        return " ".join(rng.choice(WORDS).upper() for _ in range(rng.randint(2, 8)))
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 14))).capitalize() + "."


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def encode(text, module, level, margin, path):
    subprocess.run(["qrencode", "-l", level, "-s", str(module), "-m", str(margin), "-o", path],
                   input=text.encode(), check=True)


def convert(source, steps, target, seed):
    subprocess.run([CONVERT, "-seed", str(seed), source] + steps +
                   ["-strip", "-define", "png:exclude-chunks=date,time", target], check=True)


def noise_steps(rng):
    if rng.random() < 0.5:
        return ["-attenuate", f"{rng.uniform(3.0, 5.0):.2f}", "+noise", "Gaussian"]
    return ["-attenuate", f"{rng.uniform(1.0, 1.6):.2f}", "+noise", "Impulse"]


def heavy_noise_steps(rng):
    if rng.random() < 0.5:
        return ["-attenuate", f"{rng.uniform(12.0, 18.0):.2f}", "+noise", "Gaussian"]
    return ["-attenuate", f"{rng.uniform(5.5, 7.5):.2f}", "+noise", "Impulse"]


def make_harder(rng, kind, text, level, base, target, seed):
    if kind == "tiny":
        encode(text, 4, level, 4, base)
        factor = rng.uniform(0.3, 0.45)
        steps = ["-filter", "Triangle", "-resize", f"{factor * 100:.1f}%"]
        if rng.random() < 0.7:
            steps += ["-attenuate", f"{rng.uniform(1.5, 3.5):.2f}", "+noise", "Gaussian"]
        convert(base, steps, target, seed)
        return text
    module = rng.randint(3, 5) if kind == "blur-heavy" else rng.randint(4, 7)
    encode(text, module, level, 4, base)
    if kind == "noise-heavy":
        steps = heavy_noise_steps(rng)
    else:  # blur-heavy
        steps = ["-blur", f"0x{rng.uniform(0.5, 0.8) * module:.2f}",
                 "-attenuate", f"{rng.uniform(0.2, 0.6):.2f}", "+noise", "Gaussian"]
    convert(base, steps, target, seed)
    return text


def make_one(rng, kind, work, target, seed):
    text = random_text(rng)
    level = rng.choice("LMQH")
    base = os.path.join(work, "code.png")
    if kind == "none":
        # Text-like stripes, a gradient or plain noise: nothing to read.
        size = rng.randint(200, 500)
        choice = rng.choice(["noise", "gradient", "lines"])
        source = {"noise": "xc:gray50", "gradient": "gradient:white-gray20",
                  "lines": "pattern:horizontal3"}[choice]
        subprocess.run([CONVERT, "-seed", str(seed), "-size", f"{size}x{size}", source,
                        "-attenuate", f"{rng.uniform(0.5, 2.0):.2f}", "+noise", "Gaussian",
                        "-strip", "-define", "png:exclude-chunks=date,time", target], check=True)
        return ""
    if kind in ("noise-heavy", "blur-heavy", "tiny"):
        return make_harder(rng, kind, text, level, base, target, seed)
    if kind == "small":
        encode(text, 2, level, 4, base)
        factor = rng.uniform(0.6, 0.9)
        steps = ["-filter", "Triangle", "-resize", f"{factor * 100:.1f}%"]
        if rng.random() < 0.5:
            steps += ["-attenuate", "0.4", "+noise", "Gaussian"]
        convert(base, steps, target, seed)
        return text
    module = rng.randint(4, 8)
    encode(text, module, level, 4, base)
    if kind == "clean":
        steps = []
    elif kind == "noise":
        steps = ["-blur", "0x0.5"] + noise_steps(rng)
    elif kind == "blur":
        steps = ["-blur", f"0x{rng.uniform(0.5, 0.8) * module:.2f}"]
    else:  # combined
        size = int(subprocess.run(["identify", "-format", "%w", base], capture_output=True,
                                  text=True, check=True).stdout)
        d = [rng.uniform(0.02, 0.12) * size for _ in range(4)]
        s = size - 1
        corners = (f"0,0 {d[0]:.1f},{d[1]:.1f} {s},0 {s - d[2]:.1f},{d[0] * 0.5:.1f} "
                   f"0,{s} {d[3] * 0.5:.1f},{s - d[1]:.1f} {s},{s} {s - d[3]:.1f},{s - d[2]:.1f}")
        low = rng.randint(20, 40)
        steps = ["-virtual-pixel", "white", "-distort", "Perspective", corners,
                 "-blur", f"0x{rng.uniform(0.25, 0.5) * module:.2f}",
                 "+level", f"{low}%,{low + rng.randint(25, 40)}%",
                 "-attenuate", f"{rng.uniform(0.8, 1.6):.2f}", "+noise", "Gaussian",
                 "-quality", "30"]
        target = target[:-4] + ".jpg"
        convert(base, steps, target, seed)
        return text, os.path.basename(target)
    convert(base, steps, target, seed)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--per-kind", type=int, default=24)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = random.Random(args.seed)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for kind in KINDS:
            for i in range(args.per_kind):
                name = f"{kind}-{i:03}.png"
                made = make_one(rng, kind, work, os.path.join(args.folder, name),
                                args.seed * 100000 + KINDS.index(kind) * 1000 + i)
                if isinstance(made, tuple):
                    made, name = made
                rows.append((name, kind, made))
    with open(os.path.join(args.folder, "manifest.tsv"), "w", encoding="utf-8",
              newline="\n") as manifest:
        manifest.write("image\tkind\ttext\n")
        for name, kind, text in rows:
            manifest.write(f"{name}\t{kind}\t{escape(text)}\n")


if __name__ == "__main__":
    main()
