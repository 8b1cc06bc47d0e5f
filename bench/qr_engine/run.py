#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""quelmora-scan's QR-first engine side by side with 8 ZXingReader processes
(find ... | xargs -P8 -n250 ZXingReader -format QRCode) and with the
in-process limit (our loaders plus one zxing-cpp ReadBarcodes per image, on
every core), on seeded workloads: 2,000 small PNGs (every 10th light on dark),
scanned A4 pages, 4000x3000 phone photos; and each mixed with images that hold
no code (small: half are near-blank paper, noise or photo-like pictures;
pages: nine in ten are text alone; photos: half show a page without a code).
Each run's processor time (user + system of the whole process tree) beside
its wall time; with --before OTHER-quelmora-scan, that one too in the same
rounds. Rounds are interleaved; medians, ratios,
decoded counts, the load average. When bench/peers/install.sh has installed
npm zxing-wasm (zxing-cpp 3.x), also a column for it on 8 threads, its
images decoded by sharp in the same process. Then the engine's attempts on each
workload, one thread: which attempt decided, and the cost of an image without
a code against one with.
Targets: quelmora-scan <= 1.0x ZXingReader's time with at least as many
decoded (every small code), <= 2x the in-process limit; half without a code
within 2x of that.
Usage: bench/qr_engine/run.py [--rounds N] [--data FOLDER] [--only small,pages,...]
       [--max N] [--before PATH] [--tables]"""
import argparse
import os
import resource
import statistics
import subprocess
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# name: (generator kind, count, count of images without a code, the share of
# the mixed set that holds a code): small images where half hold none
# (near-blank paper, noise, photo-like pictures in turn), a scanned archive
# where one page in ten holds a code, a photo library where half do.
WORKLOADS = {"small": ("small", 2000, 1000, 0.5), "pages": ("pages", 100, 90, 0.1),
             "photos": ("photos", 16, 16, 0.5)}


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


CPU = {}  # the processor time of the last command's whole process tree


def timed(command, **kwargs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(command, capture_output=True, **kwargs)
    seconds = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    CPU["last"] = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return seconds, result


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
    parser.add_argument("--before", help="another quelmora-scan to compare, in the same rounds")
    parser.add_argument("--tables", action="store_true",
                        help="also the attempt tables on each mixed set")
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
        kind, count, none, share = WORKLOADS[name]
        coded, empty = generate(args.data, kind, count, none)
        if args.max:
            coded, empty = coded[:args.max], empty[:args.max]
        # Every 1/share-th image of the mixed set holds a code.
        step = round(1 / share)
        mixed = []
        for i, image in enumerate(empty):
            if i % (step - 1) == 0 and len(mixed) // step < len(coded):
                mixed.append(coded[len(mixed) // step])
            mixed.append(image)
        without = f"{name} {round(100 * share)}% with a code"
        for label, files in ((name, coded), (without, mixed)):
            listing = os.path.join(work, label.replace(" ", "-").replace("%", "") + ".list")
            write_list(listing, files)
            sets[label] = (files, listing)

    peers = ["quelmora-scan", "ZXingReader", "limit"]
    if args.before:
        peers.insert(1, "before")
    if zxing_wasm_installed():
        peers.append("zxing-wasm")
    else:
        print("leaving out zxing-wasm: not installed in " + peer_folder() +
              " (run bench/peers/install.sh)", file=sys.stderr)
    load_before = os.getloadavg()
    times = {label: {peer: [] for peer in peers} for label in sets}
    cpu = {label: {peer: [] for peer in peers} for label in sets}
    counts = {}
    for round_number in range(args.rounds):
        for label, (files, listing) in sets.items():
            turn = round_number % len(peers)
            order = peers[turn:] + peers[:turn]
            for peer in order:
                if peer in ("quelmora-scan", "before"):
                    seconds, decoded = quelmora(scan if peer == "quelmora-scan" else args.before,
                                                listing, work)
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
                cpu[label][peer].append(CPU["last"])
        print(f"round {round_number + 1} of {args.rounds} done", file=sys.stderr)
    load_after = os.getloadavg()

    print(f"load average before {load_before[0]:.1f}, after {load_after[0]:.1f} "
          f"({os.cpu_count()} processors); medians of {args.rounds} interleaved rounds; "
          "CPU: user + system time of the whole process tree, then wall time")
    for label, (files, _) in sets.items():
        print(f"\n{label}: {len(files)} images")
        c = {peer: statistics.median(values) for peer, values in cpu[label].items()}
        w = {peer: statistics.median(values) for peer, values in times[label].items()}
        for peer in peers:
            print(f"  {peer:14} CPU {c[peer]:8.2f}s ({c[peer] / c['ZXingReader']:5.2f}x ZX, "
                  f"{c[peer] / c['limit']:5.2f}x limit)  wall {w[peer]:7.2f}s "
                  f"({w[peer] / w['ZXingReader']:5.2f}x ZX)  decoded {counts[(label, peer)]}")
    print("\n(ZX: 8 ZXingReader processes; decoded: images with a code read (right texts); "
          "the limit's: images where one ReadBarcodes found a code)")

    if not args.tables:
        return
    for label, (files, listing) in sets.items():
        if "with a code" not in label:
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
