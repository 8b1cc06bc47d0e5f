#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""quelmora-scan's QR-first engine side by side with 8 ZXingReader processes
(find ... | xargs -P8 -n250 ZXingReader -format QRCode) and with the
in-process limit (our loaders plus one zxing-cpp ReadBarcodes per image, on
every core), on seeded workloads: 2,000 small PNGs (every 10th light on dark),
scanned A4 pages, 4000x3000 phone photos; and on each of them mixed half and
half with images that hold no code. Rounds are interleaved; medians, ratios,
decoded counts, the load average. When bench/peers/install.sh has installed
npm zxing-wasm (zxing-cpp 3.x), also a column for it on 8 threads, its
images decoded by sharp in the same process. Then the engine's attempts on each
workload, one thread: which attempt decided, and the cost of an image without
a code against one with.
Targets: quelmora-scan <= 1.0x ZXingReader's time with at least as many
decoded (every small code), <= 2x the in-process limit; half without a code
within 2x of that.
Usage: bench/qr_engine/run.py [--rounds N] [--data FOLDER] [--only small,pages,...]"""
import argparse
import os
import statistics
import subprocess
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# name: (generator kind, count, count of images without a code)
WORKLOADS = {"small": ("small", 2000, 1000), "pages": ("pages", 80, 40),
             "photos": ("photos", 24, 12)}


def generate(data, kind, count, none):
    folder = os.path.join(data, kind)
    if not os.path.exists(os.path.join(folder, "expected.tsv")):
        print(f"making {count} {kind}...", file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(HERE, "make_workloads.py"), kind, folder,
                        str(count)], check=True)
    empty = os.path.join(data, kind + "-none")
    if not os.path.exists(os.path.join(empty, "expected.tsv")):
        print(f"making {none} {kind} without a code...", file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(HERE, "make_workloads.py"), kind, empty,
                        str(none), "--holes", "1", "--seed", "29"], check=True)
    def listed(f):
        with open(os.path.join(f, "expected.tsv")) as rows:
            return [(os.path.join(f, line.split("\t")[0]), line.rstrip("\n").split("\t", 1)[1])
                    for line in rows]
    return listed(folder), listed(empty)


def with_right(decoded, files):
    expected = dict(files)
    right = sum(1 for p, t in decoded.items() if expected.get(p) == t)
    return f"{len(decoded)} ({right} right)"


def write_list(path, files):
    with open(path, "w") as out:
        out.writelines(f + "\n" for f, _ in files)


def timed(command, **kwargs):
    start = time.monotonic()
    result = subprocess.run(command, capture_output=True, **kwargs)
    return time.monotonic() - start, result


def quelmora(scan, listing, work):
    output = os.path.join(work, "quelmora.tsv")
    seconds, _ = timed([scan, "-q", "--format", "tsv", "-o", output, "--files-from", listing])
    decoded = {}
    with open(output, encoding="utf-8", errors="replace") as rows:
        next(rows)
        for row in rows:
            # path, status, decoder, text, then any columns added later
            path, status, _, text = row.rstrip("\n").split("\t")[:4]
            if status == "decoded":
                decoded[path] = text
    return seconds, decoded


def zxing_reader(listing):
    seconds, result = timed(["sh", "-c", 'xargs -a "$0" -d "\\n" -P8 -n250 ZXingReader -1 '
                             '-format QRCode', listing])
    decoded = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        path, _, rest = line.partition(" ")
        if rest.startswith("QRCode ") or rest.startswith("MicroQRCode "):
            decoded.setdefault(path, rest.split(" ", 1)[1].strip('"'))
    return seconds, decoded


def peer_folder():
    return os.environ.get("QUELMORA_PEERS") or os.path.join(ROOT, "build-bench", "peers")


def zxing_wasm_installed():
    return shutil.which("node") and all(
        os.path.isdir(os.path.join(peer_folder(), "node_modules", p)) for p in ("zxing-wasm", "sharp"))


def zxing_wasm(listing):
    with open(listing) as files:
        seconds, result = timed(["node", os.path.join(ROOT, "bench", "peers", "read.mjs"), "--peer",
                                 "zxing-wasm", "--threads", "8", "--peers", peer_folder()],
                                stdin=files)
    if result.returncode != 0:
        sys.exit(f"zxing-wasm failed: {result.stderr.decode(errors='replace').strip()}")
    decoded = {}
    # Only LF ends a line: a text may hold other line breaks unescaped.
    for line in result.stdout.decode(errors="replace").split("\n"):
        path, _, text = line.rpartition("\t")
        if text:
            decoded[path] = text
    return seconds, decoded


def limit(probe, listing):
    with open(listing) as files:
        seconds, result = timed([probe, "limit", str(os.cpu_count())], stdin=files)
    fields = result.stdout.split()
    return seconds, int(fields[1]) if len(fields) == 2 else -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--data", default=os.path.join(ROOT, "build-bench", "qr-engine-data"))
    parser.add_argument("--only", default=",".join(WORKLOADS))
    parser.add_argument("--max", type=int, default=0,
                        help="at most this many images with a code per workload")
    parser.add_argument("--sample", type=int, default=200,
                        help="images of each half-and-half set for the attempt tables")
    args = parser.parse_args()
    build = subprocess.run([os.path.join(ROOT, "bench", "build.sh"), "quelmora-scan",
                            "quelmora-scan-worker", "qr_engine_probe"], check=True,
                           capture_output=True, text=True).stdout.strip()
    scan = os.path.join(build, "program", "quelmora-scan")
    probe = os.path.join(build, "bench", "qr_engine_probe")
    work = os.path.join(args.data, "work")
    os.makedirs(work, exist_ok=True)

    sets = {}
    for name in args.only.split(","):
        kind, count, none = WORKLOADS[name]
        coded, empty = generate(args.data, kind, count, none)
        if args.max:
            coded, empty = coded[:args.max], empty[:(args.max + 1) // 2]
        half = [image for pair in zip(coded, empty) for image in pair]
        for label, files in ((name, coded), (name + " half without code", half)):
            listing = os.path.join(work, label.replace(" ", "-") + ".list")
            write_list(listing, files)
            sets[label] = (files, listing)

    peers = ["quelmora-scan", "ZXingReader", "limit"]
    if zxing_wasm_installed():
        peers.append("zxing-wasm")
    else:
        print("leaving out zxing-wasm: not installed in " + peer_folder() +
              " (run bench/peers/install.sh)", file=sys.stderr)
    load_before = os.getloadavg()
    times = {label: {peer: [] for peer in peers} for label in sets}
    counts = {}
    for round_number in range(args.rounds):
        for label, (files, listing) in sets.items():
            turn = round_number % len(peers)
            order = peers[turn:] + peers[:turn]
            for peer in order:
                if peer == "quelmora-scan":
                    seconds, decoded = quelmora(scan, listing, work)
                    counts[(label, peer)] = with_right(decoded, files)
                elif peer == "ZXingReader":
                    seconds, decoded = zxing_reader(listing)
                    counts[(label, peer)] = str(len(decoded))
                elif peer == "zxing-wasm":
                    seconds, decoded = zxing_wasm(listing)
                    counts[(label, peer)] = with_right(decoded, files)
                else:
                    seconds, found = limit(probe, listing)
                    counts[(label, peer)] = str(found)
                times[label][peer].append(seconds)
        print(f"round {round_number + 1} of {args.rounds} done", file=sys.stderr)
    load_after = os.getloadavg()

    print(f"load average before {load_before[0]:.1f}, after {load_after[0]:.1f} "
          f"({os.cpu_count()} processors); medians of {args.rounds} interleaved rounds")
    wasm = "zxing-wasm" in peers
    print(f"{'workload':34} {'images':>6} {'quelmora-scan':>22} {'ZXingReader x8':>16} "
          f"{'limit':>8} {'qs/ZX':>7} {'qs/limit':>9}" +
          (f" {'zxing-wasm x8':>16} {'qs/zw':>7}" if wasm else ""))
    for label, (files, _) in sets.items():
        m = {peer: statistics.median(values) for peer, values in times[label].items()}
        print(f"{label:34} {len(files):6} {m['quelmora-scan']:8.2f}s {counts[(label, 'quelmora-scan')]:>13} "
              f"{m['ZXingReader']:7.2f}s {counts[(label, 'ZXingReader')]:>7} "
              f"{m['limit']:7.2f}s {m['quelmora-scan'] / m['ZXingReader']:7.2f} "
              f"{m['quelmora-scan'] / m['limit']:9.2f}" +
              (f" {m['zxing-wasm']:7.2f}s {counts[(label, 'zxing-wasm')]:>13} "
               f"{m['quelmora-scan'] / m['zxing-wasm']:7.2f}" if wasm else ""))
    print("(counts: images decoded; the limit's: images where one ReadBarcodes found a code)")

    for label, (files, listing) in sets.items():
        if "half" not in label:
            continue
        # One thread, every attempt: a sample keeps it short on large images.
        sample = os.path.join(work, "sample.list")
        write_list(sample, files[:args.sample])
        for mode in ("attempts", "each"):
            print(f"\n{mode} on {label}, first {min(args.sample, len(files))}, one thread:")
            with open(sample) as stdin:
                sys.stdout.flush()
                subprocess.run([probe, mode], stdin=stdin, check=True)


if __name__ == "__main__":
    main()
