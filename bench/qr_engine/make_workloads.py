#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the QR engine's benchmark images into FOLDER, the same ones for the
same seed on every machine (qrencode and ImageMagick do the drawing):

  small  COUNT small PNGs of one code each (module 2-5 px), every 10th light on
         dark, every HOLES-th (0: none) without any code: near-blank paper,
         noise or a photo-like picture in turn
  pages  COUNT scanned A4 pages: 300 dpi JPEG, lines of text and one 2-3 cm
         code, one in three turned 1-5 degrees; every HOLES-th page has no code
  blank, noise, photolike
         COUNT small pictures without a code, of that kind alone
  photos COUNT 4000x3000 phone photos of such a page tilted on a desk
         (perspective, uneven light, a little blur and noise)

Each folder gets expected.tsv: file name, then the code's text (empty when
the image has no code).
Usage: make_workloads.py KIND FOLDER COUNT [--seed N] [--holes N] [--jobs N]"""
import argparse
import multiprocessing
import os
import random
import subprocess
import tempfile

WORDS = ("invoice order total amount shipping customer reference account date "
         "payment delivery number item quantity price tax street city postal "
         "code signature please return within days thank you for your").split()
FONT = "DejaVu-Sans"
A4 = (2480, 3508)


def run(*args, data=None):
    subprocess.run(args, input=data, check=True, stdout=subprocess.DEVNULL)


def code_text(rnd, index):
    kind = rnd.randrange(3)
    if kind == 0:
        return f"https://example.com/doc/{index}?id={rnd.getrandbits(40):010x}"
    if kind == 1:
        return f"INV-{rnd.randrange(10**6):06d};{rnd.randrange(10**5)}.{rnd.randrange(100):02d} EUR"
    return " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(4, 12)))


def make_code(path, text, module, margin=4):
    run("qrencode", "-s", str(module), "-m", str(margin), "-o", path, data=text.encode())


NO_CODE_KINDS = ("blank", "noise", "photolike")


def no_code(rnd, path, kind):
    """A small picture without a code, of the kinds a folder of scans and
    pictures holds: near-blank paper (a light grey with slight noise, a
    faint gradient or fold), plain noise, or photo-like texture (smooth
    blobs of light and shade with edges and grain)."""
    w, h = 150 + rnd.randrange(350), 150 + rnd.randrange(350)
    seed = str(rnd.randrange(1 << 30))
    if kind == "blank":
        level = rnd.randrange(215, 250)
        run("convert", "-seed", seed, "-size", f"{w}x{h}",
            f"gradient:gray{level * 100 // 255}-gray{min(100, level * 100 // 255 + rnd.randrange(1, 6))}",
            "-attenuate", f"{rnd.uniform(0.1, 0.6):.2f}", "+noise", "Gaussian",
            "-colorspace", "Gray", "-depth", "8", path)
    elif kind == "noise":
        run("convert", "-seed", seed, "-size", f"{w}x{h}", f"xc:gray{rnd.randrange(30, 70)}",
            "-attenuate", f"{rnd.uniform(0.5, 2.5):.2f}", "+noise",
            rnd.choice(("Gaussian", "Impulse", "Uniform")), "-colorspace", "Gray", "-depth", "8", path)
    else:
        run("convert", "-seed", seed, "-size", f"{w}x{h}", "plasma:fractal",
            "-blur", f"0x{rnd.uniform(0.5, 3):.1f}", "-attenuate", "0.3", "+noise", "Gaussian",
            "-depth", "8", path)


def small(args):
    index, folder, seed, holes = args
    rnd = random.Random(seed * 1000003 + index)
    name = f"img{index:05d}.png"
    path = os.path.join(folder, name)
    if holes and index % holes == 0:
        no_code(rnd, path, NO_CODE_KINDS[index // holes % len(NO_CODE_KINDS)])
        return name, ""
    text = code_text(rnd, index)
    make_code(path, text, 2 + rnd.randrange(4))
    if index % 10 == 0:
        run("convert", path, "-negate", path)
    return name, text


def plain(args):
    """One of the small pictures without a code, of the kind named."""
    index, folder, seed, kind = args
    rnd = random.Random(seed * 1000003 + index)
    name = f"{kind}{index:05d}.png"
    no_code(rnd, os.path.join(folder, name), kind)
    return name, ""


def page_layers(rnd, index, code_png, code_side):
    """ImageMagick arguments that draw one page on the current image."""
    margin = 220
    x, y = rnd.randrange(margin, A4[0] - margin - code_side), rnd.randrange(
        margin, A4[1] - margin - code_side)
    draw = ["-font", FONT, "-pointsize", "34", "-fill", "black"]
    line_y = margin
    while line_y < A4[1] - margin:
        if not (y - 60 < line_y < y + code_side + 40):
            words = " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(6, 14)))
            draw += ["-annotate", f"+{margin}+{line_y}", words]
        elif x > A4[0] / 2:
            draw += ["-annotate", f"+{margin}+{line_y}", " ".join(rnd.choice(WORDS) for _ in range(5))]
        line_y += 58
    if code_png:
        draw += [code_png, "-geometry", f"+{x}+{y}", "-composite"]
    return draw


def page_image(rnd, index, folder, has_code, work):
    text = code_text(rnd, index) if has_code else ""
    code_png = None
    side = 0
    if has_code:
        code_png = os.path.join(work, f"code{index}.png")
        make_code(code_png, text, 1, 0)
        modules = int(subprocess.run(["identify", "-format", "%w", code_png], check=True,
                                     capture_output=True).stdout)
        target = rnd.uniform(2.0, 3.0) / 2.54 * 300  # 2-3 cm at 300 dpi
        module = max(3, round(target / (modules + 8)))
        make_code(code_png, text, module)
        side = module * (modules + 8)
    return text, code_png, side


def pages(args):
    index, folder, seed, holes = args
    rnd = random.Random(seed * 1000003 + index)
    name = f"page{index:04d}.jpg"
    with tempfile.TemporaryDirectory() as work:
        text, code_png, side = page_image(rnd, index, folder,
                                          not (holes and index % holes == 0), work)
        turn = ["-virtual-pixel", "white", "-distort", "SRT",
                f"{rnd.choice((-1, 1)) * rnd.uniform(1, 5):.2f}"] if index % 3 == 0 else []
        run("convert", "-size", f"{A4[0]}x{A4[1]}", "xc:white",
            *page_layers(rnd, index, code_png, side), *turn,
            "-attenuate", "0.25", "+noise", "Gaussian", "-colorspace", "Gray",
            "-density", "300", "-units", "PixelsPerInch", "-quality", "85",
            os.path.join(folder, name))
    return name, text


def photos(args):
    index, folder, seed, holes = args
    rnd = random.Random(seed * 1000003 + index)
    name = f"photo{index:04d}.jpg"
    with tempfile.TemporaryDirectory() as work:
        text, code_png, side = page_image(rnd, index, folder,
                                          not (holes and index % holes == 0), work)
        page = os.path.join(work, "page.png")
        run("convert", "-size", f"{A4[0]}x{A4[1]}", "xc:white",
            *page_layers(rnd, index, code_png, side), page)
        # The page's corners on the photo: about 2,700 px tall, tilted.
        h = rnd.uniform(2500, 2850)
        w = h * A4[0] / A4[1]
        cx, cy = 2000 + rnd.uniform(-300, 300), 1500 + rnd.uniform(-60, 60)
        jitter = lambda: rnd.uniform(-0.06, 0.06) * w
        far = rnd.uniform(0.05, 0.15) * w  # the far edge looks narrower
        corners = [(cx - w / 2 + far + jitter(), cy - h / 2 + jitter()),
                   (cx + w / 2 - far + jitter(), cy - h / 2 + jitter()),
                   (cx + w / 2 + jitter(), cy + h / 2 + jitter()),
                   (cx - w / 2 + jitter(), cy + h / 2 + jitter())]
        source = [(0, 0), (A4[0], 0), (A4[0], A4[1]), (0, A4[1])]
        mapping = " ".join(f"{sx},{sy} {dx:.1f},{dy:.1f}"
                           for (sx, sy), (dx, dy) in zip(source, corners))
        light_x, light_y = rnd.randrange(4000), rnd.randrange(3000)
        run("convert", "-size", "4000x3000", "xc:#8a6a4a",
            "-attenuate", "0.6", "+noise", "Gaussian",
            "(", page, "-alpha", "set", "-virtual-pixel", "transparent",
            "-define", "distort:viewport=4000x3000+0+0", "-distort", "Perspective", mapping,
            ")", "-composite",
            "(", "-size", "4000x3000", f"radial-gradient:white-gray{rnd.randrange(45, 70)}",
            "-roll", f"{light_x - 2000:+d}{light_y - 1500:+d}", ")",
            "-compose", "multiply", "-composite",
            "-blur", f"0x{rnd.uniform(0.4, 1.0):.2f}",
            "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "88",
            os.path.join(folder, name))
    return name, text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=("small", "pages", "photos") + NO_CODE_KINDS)
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--holes", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    make = {"small": small, "pages": pages, "photos": photos}.get(args.kind, plain)
    fourth = args.kind if make is plain else args.holes
    tasks = [(i, args.folder, args.seed, fourth) for i in range(1, args.count + 1)]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = pool.map(make, tasks)
    with open(os.path.join(args.folder, "expected.tsv"), "w") as out:
        for name, text in rows:
            out.write(f"{name}\t{text}\n")


if __name__ == "__main__":
    main()
