#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures the evidence gate in front of the engine's costly attempts.

For each set (a make_set.py folder with manifest.tsv, whose kinds are its
rows' kinds, or a make_workloads.py folder with expected.tsv, one kind named
after the folder), runs qr_engine_probe's `evidence` mode of the build under
test and `decide` mode of a reference build (the gate before), and prints per
kind:
  - images without a code: the share the gate lets through to the costly
    attempts (and, as "micro", the share that shows a Micro QR corner);
  - images with a code: the codes the reference read through a gated attempt
    (zbar, the enlarged zxing reads, the grid searches) and, of those, the
    ones the gate now shuts out (goal 0), with their names.

Usage: gate_rate.py --probe build/bench/qr_engine_probe
       --reference OLD/bench/qr_engine_probe SET-FOLDER...
"""
import argparse
import collections
import os
import subprocess
import sys

GATED = ("micro-qr", "inverted", "global-histogram", "upscale2-smooth", "upscale2-global", "zbar-qr")


def gated(attempt):
    return attempt in GATED or attempt.startswith("own-grid")


def read_set(folder):
    rows = []
    manifest = os.path.join(folder, "manifest.tsv")
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as f:
            # A sample set's manifest (image, expected_kind, expected): its
            # kinds are its sub-folders.
            samples = "expected_kind" in next(f)
            for line in f:
                name, kind, text = line.rstrip("\n").split("\t")
                has_code = kind != "none" if samples else text != ""
                if samples:
                    kind = os.path.dirname(name) if has_code else "none"
                rows.append((os.path.join(folder, name), kind, has_code))
    else:
        kind = os.path.basename(os.path.normpath(folder))
        with open(os.path.join(folder, "expected.tsv"), encoding="utf-8") as f:
            for line in f:
                name, text = line.rstrip("\n").split("\t", 1)
                rows.append((os.path.join(folder, name), kind if text else kind + " (none)",
                             text != ""))
    return rows


def probe(program, mode, paths, jobs):
    """Runs the probe over the paths in `jobs` slices side by side."""
    slices = [paths[i::jobs] for i in range(jobs)]
    children = [subprocess.Popen([program, mode], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, errors="replace") for _ in slices]
    for child, part in zip(children, slices):
        child.stdin.write("".join(p + "\n" for p in part))
        child.stdin.close()
    lines = {}
    for child in children:
        for line in child.stdout:
            fields = line.rstrip("\n").split("\t")
            lines[fields[0]] = fields[1:]
        child.wait()
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args()
    rows = [row for folder in args.sets for row in read_set(folder)]
    paths = [path for path, _, _ in rows]
    evidence = probe(args.probe, "evidence", paths, args.jobs)
    decided = probe(args.reference, "decide", paths, args.jobs)
    stats = collections.OrderedDict()
    lost = []
    for path, kind, has_code in rows:
        s = stats.setdefault(kind, collections.Counter())
        e = evidence.get(path, ["-", "-", "0", "-"])
        attempt = decided.get(path, [""])[0]
        # The Micro QR read waits for Micro QR evidence, the others for QR's.
        passes = e[3] == "1" if attempt == "micro-qr" else "1" in e[:2]
        s["images"] += 1
        s["through"] += passes
        s["micro"] += e[3] == "1"
        s["evidence ms"] += float(e[2])
        s["read"] += attempt != ""
        if has_code and gated(attempt):
            s["gated reads"] += 1
            if not passes:
                s["lost"] += 1
                lost.append(f"{path} ({attempt})")
        elif attempt and attempt != "first":
            s["read by " + attempt] += 1
    print(f"{'kind':24} {'images':>6} {'through':>8} {'share':>6} {'read':>5} "
          f"{'gated reads':>11} {'lost':>5} {'evidence ms':>11} {'micro':>5}")
    for kind, s in stats.items():
        print(f"{kind:24} {s['images']:6} {s['through']:8} {s['through'] / s['images']:6.2f} "
              f"{s['read']:5} {s['gated reads']:11} {s['lost']:5} "
              f"{s['evidence ms'] / s['images']:11.2f} {s['micro'] / s['images']:5.2f}")
        others = {k[8:]: v for k, v in s.items() if k.startswith("read by ")}
        if others:
            print(" " * 26 + "ungated reads past the plain one: " +
                  ", ".join(f"{k} {v}" for k, v in sorted(others.items())))
    for line in lost:
        print("lost: " + line)


if __name__ == "__main__":
    main()
