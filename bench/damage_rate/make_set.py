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
them noisy or soft). Then, again after those: multi (two to four codes of
different sizes on one page, some soft or noisy; the text is theirs joined
by CR LF in reading order, rows top to bottom, then left to right),
light-on-colour (a light code on a mid-blue, mid-grey or other coloured
ground), large (versions 20 to 40 at about 2 px per module) and thin-quiet (a
quiet zone of one module next to table lines or a solid block). One seed gives the same set with the same qrencode and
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
         "tiny", "multi", "light-on-colour", "large", "thin-quiet"]
NEWER_KINDS = ("multi", "light-on-colour", "large", "thin-quiet")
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


def png_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                         check=True).stdout.split()
    return int(out[0]), int(out[1])


def long_text(rng, least):
    text = ""
    while len(text) < least:
        text += random_text(rng) + " "
    return text.strip()


def make_multi(rng, work, target, seed):
    """Two to four codes in rows on one page; rows far enough apart that
    the reading order is plain."""
    count = rng.randint(2, 4)
    per_row = rng.choice([1, 2]) if count == 2 else 2
    placed, texts, y, x = [], [], 20, 20
    row_height = 0
    for i in range(count):
        text = random_text(rng)
        module = rng.randint(2, 6)
        path = os.path.join(work, f"part{i}.png")
        encode(text, module, rng.choice("LMQH"), 4, path)
        steps = []
        if rng.random() < 0.4:
            steps = ["-blur", f"0x{rng.uniform(0.2, 0.5) * module:.2f}"]
        if rng.random() < 0.4:
            steps += ["-attenuate", f"{rng.uniform(0.5, 1.5):.2f}", "+noise", "Gaussian"]
        if steps:
            convert(path, steps, path, seed * 10 + i)
        w, h = png_size(path)
        if i and i % per_row == 0:
            y += row_height + rng.randint(10, 60)
            x, row_height = 20, 0
        # Tops of one row within a few pixels, so the order is by column.
        placed.append((path, x, y + rng.randint(0, 4)))
        texts.append(text)
        x += w + rng.randint(10, 80)
        row_height = max(row_height, h)
    width = max(px + png_size(p)[0] for p, px, _ in placed) + 20
    height = max(py + png_size(p)[1] for p, _, py in placed) + 20
    command = [CONVERT, "-size", f"{width}x{height}", "xc:white"]
    for path, px, py in placed:
        command += [path, "-geometry", f"+{px}+{py}", "-composite"]
    subprocess.run(command + ["-colorspace", "Gray", "-strip", "-define",
                              "png:exclude-chunks=date,time", target], check=True)
    return "\r\n".join(texts)


def make_newer(rng, kind, text, level, base, target, seed):
    if kind == "multi":
        return make_multi(rng, os.path.dirname(base), target, seed)
    if kind == "light-on-colour":
        ground = rng.choice(["3060C0", "4070D0", "808080", "909090", "B03030", "2E7D32"])
        light = rng.choice(["FFFFFF", "D8E4FF", "C8C8C8", "FFF5C0"])
        module = rng.randint(2, 5)
        subprocess.run(["qrencode", "-l", level, "-s", str(module), "-m", "4",
                        "--foreground=" + light, "--background=" + ground, "-o", base],
                       input=text.encode(), check=True)
        steps = ["-blur", f"0x{rng.uniform(0.2, 0.45) * module:.2f}"]
        if rng.random() < 0.5:
            steps += ["-attenuate", f"{rng.uniform(0.5, 1.5):.2f}", "+noise", "Gaussian"]
        convert(base, steps, target, seed)
        return text
    if kind == "large":
        text = long_text(rng, rng.randint(400, 1400))
        encode(text, 4, "L" if len(text) > 1000 else rng.choice("LM"), 4, base)
        factor = rng.uniform(0.4, 0.55)  # about 2 px per module
        steps = ["-filter", "Triangle", "-resize", f"{factor * 100:.1f}%",
                 "-blur", f"0x{rng.uniform(0.3, 0.7):.2f}"]
        if rng.random() < 0.5:
            steps += ["-attenuate", f"{rng.uniform(0.3, 1.0):.2f}", "+noise", "Gaussian"]
        convert(base, steps, target, seed)
        return text
    # thin-quiet: one module of quiet zone, then table lines or a solid block.
    module = rng.randint(3, 6)
    encode(text, module, level, 1, base)
    w, h = png_size(base)
    pad = 40
    draw = []
    if rng.random() < 0.5:
        # Table cell: lines on every side just outside the quiet zone.
        t = rng.randint(1, 3)
        for x in (pad - t, pad + w):
            draw += ["-draw", f"rectangle {x},0 {x + t - 1},{h + 2 * pad}"]
        for y in (pad - t, pad + h):
            draw += ["-draw", f"rectangle 0,{y} {w + 2 * pad},{y + t - 1}"]
    else:
        # A solid block beside one or two sides.
        side = rng.choice(["left", "right", "top", "bottom"])
        box = {"left": f"0,0 {pad - 1},{h + 2 * pad}",
               "right": f"{pad + w},0 {w + 2 * pad},{h + 2 * pad}",
               "top": f"0,0 {w + 2 * pad},{pad - 1}",
               "bottom": f"0,{pad + h} {w + 2 * pad},{h + 2 * pad}"}[side]
        draw += ["-draw", f"rectangle {box}"]
    steps = ["-bordercolor", "white", "-border", str(pad), "-fill", "black"] + draw
    steps += ["-blur", f"0x{rng.uniform(0.2, 0.5) * module:.2f}"]
    if rng.random() < 0.4:
        steps += ["-attenuate", f"{rng.uniform(0.3, 1.0):.2f}", "+noise", "Gaussian"]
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
    if kind in NEWER_KINDS:
        return make_newer(rng, kind, text, level, base, target, seed)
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
