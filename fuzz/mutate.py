#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Mutation run: damages seed images (seeded, so the same files each time)
and reads them all with both engines of quelmora-scan (the default QR-first
one and --window-rows) in two builds, normally a sanitizer build and a
release build, in batch through its workers. Reports, per build and engine:
crashes (a worker or quelmora-scan ended by a signal or a sanitizer's
status), sanitizer reports (every worker's, also those the scan recovers
from by reading the image again), hangs (an image past --image-limit), and
rows that differ between the two builds. Then it drives the release build's
workers itself, one image at a time, and reports the images that took more
than --cpu-limit seconds of processor time (and any crash the scan's
retries hide). With --tools N, the first N images also go through
--per-image-tools (a tool process per image), whose rows must equal
--window-rows'. The goal is 0 in every column but files. Exits 1 otherwise.

Usage: fuzz/mutate.py --seeds DIR --sanitized BUILD --release BUILD
                      [--count N] [--seed S] [--jobs J] [--cpu-limit SECONDS]
                      [--tools N] [--keep DIR]
  DIR holds the images to mutate (e.g. the image/ folder fuzz/make-seeds.sh
  writes); BUILDs are build folders holding program/quelmora-scan and
  program/quelmora-scan-worker.
"""
import argparse
import json
import os
import queue
import random
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

SANITIZER_STATUS = 99
ENGINES = {"default": [], "window-rows": ["--window-rows"]}
TICK = os.sysconf("SC_CLK_TCK")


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


def sanitizer_env(reports):
    """Every process's sanitizer report goes to a file of its own in
    reports/: the workers' standard error goes nowhere."""
    os.makedirs(reports, exist_ok=True)
    return dict(os.environ,
                ASAN_OPTIONS=f"exitcode={SANITIZER_STATUS}:detect_leaks=0:"
                             f"log_path={reports}/asan",
                UBSAN_OPTIONS=f"exitcode={SANITIZER_STATUS}:halt_on_error=1:"
                              f"print_stacktrace=1:log_path={reports}/ubsan",
                QT_QPA_PLATFORM="offscreen")


def scan(build, engine_options, listing, jobs, limit, reports):
    """quelmora-scan's jsonl rows by path, with its status, wall and CPU
    seconds (its workers included)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    with open(listing, "rb") as paths:
        p = subprocess.run([os.path.join(build, "program", "quelmora-scan"), *engine_options,
                            "--format", "jsonl", "--no-code-ok", "-q", "-j", str(jobs),
                            "--image-limit", str(limit), "-0", "--files-from", "-"],
                           stdin=paths, capture_output=True, env=sanitizer_env(reports))
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    rows = {}
    for line in p.stdout.split(b"\n"):
        if line:
            rows[json.loads(line)["path"]] = line
    return p.returncode, rows, wall, cpu, p.stderr


class Worker:
    """One quelmora-scan-worker, driven through its pipe protocol (see
    src/cli/WorkerProtocol.h) one request at a time, so that each image's
    processor time can be read from /proc."""

    def __init__(self, program, limit, env):
        self.program, self.limit, self.env = program, limit, env
        self.process = None

    def start(self):
        self.process = subprocess.Popen([self.program, str(self.limit), "300"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=self.env)

    def cpu(self):
        with open(f"/proc/{self.process.pid}/stat", "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def read(self, size, deadline):
        data = b""
        while len(data) < size:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise TimeoutError
            chunk = os.read(self.process.stdout.fileno(), size - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def frame(self, deadline):
        (size,) = struct.unpack("<i", self.read(4, deadline))
        return self.read(size, deadline)

    def ask(self, step, path):
        """('ok'|'crash'|'hang', processor seconds, detail)."""
        if self.process is None:
            self.start()
        used = self.cpu()
        # Twice the processor-time limit the worker sets itself, in wall time.
        deadline = time.monotonic() + 2 * self.limit + 10
        request = step + path
        try:
            self.process.stdin.write(struct.pack("<i", len(request)) + request)
            self.process.stdin.flush()
            reply = self.frame(deadline)
            if step == b"b" and reply[:1] == b"Z" and len(reply) == 5:
                reply = self.frame(deadline)  # zbar wrote nothing: the reader's way
            return "ok", self.cpu() - used, ""
        except TimeoutError:
            spent = self.cpu() - used
            self.stop()
            return "hang", spent, "no answer in time"
        except (EOFError, BrokenPipeError):
            status = self.process.wait()
            self.process = None
            name = signal.Signals(-status).name if status < 0 else f"status {status}"
            return "crash", None, name

    def stop(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()
            self.process = None


def time_images(build, step, images, jobs, limit, reports):
    """Each image's processor time in one of build's workers: {path: (outcome,
    seconds, detail)}."""
    work = queue.Queue()
    for path in images:
        work.put(path)
    results = {}
    program = os.path.join(build, "program", "quelmora-scan-worker")

    def drive():
        worker = Worker(program, limit, sanitizer_env(reports))
        try:
            while True:
                try:
                    path = work.get_nowait()
                except queue.Empty:
                    return
                results[path] = worker.ask(step, os.fsencode(path))
        finally:
            worker.stop()

    threads = [threading.Thread(target=drive) for _ in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def problem_rows(rows):
    """(crashes, hangs) among rows: images whose decoder died or ran past the
    image limit."""
    crashes, hangs = [], []
    for path, line in rows.items():
        error = json.loads(line).get("error") or ""
        if "crashed (" in error or "ended unexpectedly" in error:
            crashes.append(f"{path}: {error}")
        elif "did not finish within" in error or "processor-time limit" in error:
            hangs.append(f"{path}: {error}")
    return crashes, hangs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seeds", required=True)
    parser.add_argument("--sanitized", required=True)
    parser.add_argument("--release", required=True)
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--image-limit", type=int, default=60,
                        help="quelmora-scan's --image-limit (seconds)")
    parser.add_argument("--cpu-limit", type=float, default=2.0,
                        help="processor seconds an image may take in the release build")
    parser.add_argument("--tools", type=int, default=0,
                        help="images also read with --per-image-tools")
    parser.add_argument("--timing", choices=("yes", "no", "only"), default="yes",
                        help="time each image in the release workers: also, not, or only "
                             "(the two halves can run side by side on --keep's files)")
    parser.add_argument("--keep", help="folder to keep the mutated files in")
    args = parser.parse_args()
    builds = {"sanitized": os.path.abspath(args.sanitized),
              "release": os.path.abspath(args.release)}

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
    listing = os.path.join(folder, "list0")
    with open(listing, "wb") as f:
        f.write(b"".join(os.fsencode(p) + b"\0" for p in images))
    reports = os.path.join(folder, "reports" + ("-timing" if args.timing == "only" else ""))
    shutil.rmtree(reports, ignore_errors=True)

    failed = False
    print(f"{len(images)} files from {len(seeds)} seeds (seed {args.seed}), "
          f"-j {args.jobs}, --image-limit {args.image_limit}, in {folder}")
    details = []
    if args.timing != "only":
        failed |= compare_builds(args, builds, images, listing, folder, reports, details)
    if args.timing != "no":
        failed |= time_release(args, builds, images, reports, details)
    if details:
        print()
        for line in details:
            print(line)
    if not args.keep:
        shutil.rmtree(folder)
    return 1 if failed else 0


def compare_builds(args, builds, images, listing, folder, reports, details):
    """The scan's rows in both builds with both engines; True on a finding."""
    failed = False
    print()
    print("| build | engine | rows | crashes | sanitizer reports | hangs | wall s | CPU s |")
    print("|---|---|---|---|---|---|---|---|")
    rows = {}
    for engine, options in ENGINES.items():
        for name, build in builds.items():
            where = os.path.join(reports, f"{name}-{engine}")
            status, rows[name, engine], wall, cpu, stderr = scan(
                build, options, listing, args.jobs, args.image_limit, where)
            crashes, hangs = problem_rows(rows[name, engine])
            found = sorted(os.listdir(where))
            if status < 0 or status == SANITIZER_STATUS:
                crashes.append(f"quelmora-scan itself: status {status}")
            if status not in (0, 4, 5) or len(rows[name, engine]) != len(images):
                details.append(f"{name} {engine}: status {status}, "
                               f"{len(rows[name, engine])} rows: "
                               f"{stderr[-300:].decode(errors='replace')}")
                failed = True
            print(f"| {name} | {engine} | {len(rows[name, engine])} | {len(crashes)} | "
                  f"{len(found)} | {len(hangs)} | {wall:.0f} | {cpu:.0f} |", flush=True)
            details += [f"{name} {engine} crash: {c}" for c in crashes]
            details += [f"{name} {engine} hang: {h}" for h in hangs]
            details += [f"{name} {engine} sanitizer report: {os.path.join(where, r)}"
                        for r in found]
            failed |= bool(crashes or hangs or found)

    print()
    print("| engine | rows differing (sanitized vs release) |"
          + (" --per-image-tools rows differing from --window-rows |" if args.tools else ""))
    print("|---|---|" + ("---|" if args.tools else ""))
    tool_rows = {}
    for name, build in builds.items():
        if args.tools:
            subset = os.path.join(folder, "list0-tools")
            with open(subset, "wb") as f:
                f.write(b"".join(os.fsencode(p) + b"\0" for p in images[:args.tools]))
            where = os.path.join(reports, f"{name}-per-image-tools")
            status, tool_rows[name], _, _, _ = scan(build, ["--per-image-tools"], subset,
                                                    args.jobs, args.image_limit, where)
            found = sorted(os.listdir(where))
            details += [f"{name} per-image-tools sanitizer report: {os.path.join(where, r)}"
                        for r in found]
            failed |= bool(found)
    for engine in ENGINES:
        differing = [p for p in images
                     if rows["sanitized", engine].get(p) != rows["release", engine].get(p)]
        cells = f"| {engine} | {len(differing)} |"
        details += [f"{engine} differs: {rows['sanitized', engine].get(p)!r} != "
                    f"{rows['release', engine].get(p)!r}" for p in differing[:20]]
        failed |= bool(differing)
        if args.tools and engine == "window-rows":
            apart = [(n, p) for n in builds for p in images[:args.tools]
                     if tool_rows[n].get(p) != rows[n, engine].get(p)]
            cells += f" {len(apart)} of {args.tools} x 2 builds |"
            details += [f"per-image-tools ({n}) differs: {tool_rows[n].get(p)!r} != "
                        f"{rows[n, engine].get(p)!r}" for n, p in apart[:20]]
            failed |= bool(apart)
        elif args.tools:
            cells += " |"
        print(cells, flush=True)
    return failed


def time_release(args, builds, images, reports, details):
    """Each image's processor time in the release workers; True on a finding."""
    failed = False
    print()
    print(f"Processor time per image, release build, one worker per image at a time "
          f"(-j {args.jobs}); over-time: more than {args.cpu_limit:g} s")
    print()
    print("| engine | images | over-time | crashes | hangs | median ms | 99th pct ms | max s "
          "| wall s |")
    print("|---|---|---|---|---|---|---|---|---|")
    for engine, step in (("default", b"q"), ("window-rows", b"b")):
        start = time.monotonic()
        where = os.path.join(reports, f"timed-{engine}")
        timed = time_images(builds["release"], step, images, args.jobs, args.image_limit, where)
        wall = time.monotonic() - start
        seconds = sorted(s for o, s, _ in timed.values() if s is not None)
        over = sorted(((s, p) for p, (o, s, _) in timed.items() if s is not None and
                       s > args.cpu_limit), reverse=True)
        crashes = [(p, d) for p, (o, _, d) in timed.items() if o == "crash"]
        hangs = [(p, d) for p, (o, _, d) in timed.items() if o == "hang"]

        def pct(q):
            return seconds[min(len(seconds) - 1, int(q * len(seconds)))] if seconds else 0

        print(f"| {engine} | {len(timed)} | {len(over)} | {len(crashes)} | {len(hangs)} | "
              f"{pct(0.5) * 1000:.0f} | {pct(0.99) * 1000:.0f} | "
              f"{(seconds[-1] if seconds else 0):.2f} | {wall:.0f} |", flush=True)
        details += [f"{engine} over-time: {p} {s:.2f} s" for s, p in over]
        details += [f"{engine} worker crash: {p} {d}" for p, d in crashes]
        details += [f"{engine} worker hang: {p} {d}" for p, d in hangs]
        failed |= bool(over or crashes or hangs)
    return failed


if __name__ == "__main__":
    sys.exit(main())
