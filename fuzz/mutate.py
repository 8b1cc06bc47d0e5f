#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Mutation run: damages seed images (seeded, so the same files each time)
and runs each through the barcode tool, QRCode and quelmora-scan's workers
of two builds, normally a sanitizer build and a release build. Prints
files | crashes | hangs | wrong rows (answers that differ between the builds);
the goal is 0 in every column but the first. Exits 1 otherwise.

A crash is a signal, a sanitizer report or a sanitizer's exit status; a hang
is a run that outlives --timeout seconds.

Usage: fuzz/mutate.py --seeds DIR --sanitized BUILD --release BUILD
                      [--count N] [--seed S] [--jobs J] [--keep DIR]
  DIR holds the images to mutate (e.g. the image/ folder fuzz/make-seeds.sh
  writes); BUILDs are build folders holding tools/zbarimg and
  program/{QRCode,quelmora-scan}.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

SANITIZER_STATUS = 99
ENV = dict(os.environ,
           ASAN_OPTIONS=f"exitcode={SANITIZER_STATUS}:detect_leaks=0",
           UBSAN_OPTIONS=f"exitcode={SANITIZER_STATUS}:halt_on_error=1:print_stacktrace=1",
           QT_QPA_PLATFORM="offscreen")


def mutate(data, rng):
    """One to four damages of the kinds real files meet: flipped bits,
    overwritten bytes, cut ends, repeated or dropped runs."""
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(6)
        at = rng.randrange(len(data)) if data else 0
        if kind == 0 and data:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 1 and data:
            data[at] = rng.choice([0, 0xff, 0x7f, 0x80, rng.randrange(256)])
        elif kind == 2 and len(data) > 8:
            del data[rng.randrange(8, len(data)):]
        elif kind == 3 and data:
            run = data[at:at + rng.randint(1, 64)]
            data[at:at] = run * rng.randint(1, 8)
        elif kind == 4 and data:
            del data[at:at + rng.randint(1, 64)]
        elif data:
            # A header number made large, where sizes usually are.
            data[at:at + 2] = bytes([rng.randrange(256), rng.choice([0x7f, 0xff, 0x40])])
    return bytes(data)


def run(command, timeout, cwd=None):
    """(outcome, status, output): outcome 'ok', 'crash' or 'hang'."""
    try:
        p = subprocess.run(command, cwd=cwd, env=ENV, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "hang", None, b""
    crashed = (p.returncode < 0 or p.returncode == SANITIZER_STATUS or
               b"Sanitizer" in p.stderr or b"runtime error:" in p.stderr)
    return ("crash" if crashed else "ok"), p.returncode, p.stdout


def tools(build, image, timeout):
    """The barcode tool's and QRCode's answers for one image."""
    zbar = run([os.path.join(build, "tools", "zbarimg"), "--nodbus", "-Sqrcode.binary", image],
               timeout)
    with tempfile.TemporaryDirectory() as folder:
        outcome, status, _ = run([os.path.join(build, "program", "QRCode"), "type=decode",
                                  "output=" + image], timeout, cwd=folder)
        result = os.path.join(folder, "Result.dec")
        text = open(result, "rb").read() if os.path.exists(result) else b""
    return [zbar, (outcome, status, text)]


def scan(build, images, timeout, jobs):
    """quelmora-scan's rows, one per image, through its workers."""
    outcome, status, out = run([os.path.join(build, "program", "quelmora-scan"), "--format",
                                "tsv", "-j", str(jobs), "--"] + images, timeout * len(images))
    rows = {}
    for line in out.split(b"\n"):
        name = line.split(b"\t", 1)[0]
        if name and name != b"path":
            rows[name.decode("utf-8", "surrogateescape")] = line
    return outcome, status, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seeds", required=True)
    parser.add_argument("--sanitized", required=True)
    parser.add_argument("--release", required=True)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--keep", help="folder to keep the mutated files in")
    args = parser.parse_args()
    # QRCode runs in a folder of its own: every path absolute.
    args.sanitized, args.release = os.path.abspath(args.sanitized), os.path.abspath(args.release)

    seeds = sorted(os.path.join(args.seeds, n) for n in os.listdir(args.seeds))
    originals = [open(p, "rb").read() for p in seeds]
    folder = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="quelmora-mutate-"))
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(args.seed)
    images = []
    for i in range(args.count):
        k = rng.randrange(len(seeds))
        ext = os.path.splitext(seeds[k])[1]
        path = os.path.join(folder, f"m{i:05d}{ext}")
        with open(path, "wb") as f:
            f.write(mutate(originals[k], rng))
        images.append(path)

    crashes, hangs, wrong = [], [], []
    answers = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for build in (args.sanitized, args.release):
            answers[build] = list(pool.map(lambda p, b=build: tools(b, p, args.timeout), images))
    for i, image in enumerate(images):
        for build in (args.sanitized, args.release):
            for tool, (outcome, status, _) in zip(("zbarimg", "QRCode"), answers[build][i]):
                if outcome == "crash":
                    crashes.append(f"{tool} ({build}) {image} status {status}")
                elif outcome == "hang":
                    hangs.append(f"{tool} ({build}) {image}")
        if answers[args.sanitized][i] != answers[args.release][i]:
            wrong.append(f"tools {image}: {answers[args.sanitized][i]} != "
                         f"{answers[args.release][i]}")

    rows = {}
    for build in (args.sanitized, args.release):
        outcome, status, rows[build] = scan(build, images, args.timeout, args.jobs)
        if outcome != "ok" or len(rows[build]) != len(images):
            (crashes if outcome == "crash" else hangs).append(
                f"quelmora-scan ({build}) {outcome} status {status}, {len(rows[build])} rows")
    for image in images:
        a, b = rows[args.sanitized].get(image), rows[args.release].get(image)
        if a != b:
            wrong.append(f"worker {image}: {a!r} != {b!r}")

    print("files | crashes | hangs | wrong rows")
    print(f"{len(images)} | {len(crashes)} | {len(hangs)} | {len(wrong)}")
    for line in crashes + hangs + wrong[:50]:
        print(line)
    if not args.keep:
        shutil.rmtree(folder)
    return 1 if crashes or hangs or wrong else 0


if __name__ == "__main__":
    sys.exit(main())
