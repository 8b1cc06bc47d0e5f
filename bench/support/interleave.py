#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Times whole commands in turns: each round runs every command `runs` times,
one after another, so that load on a shared machine falls on all alike. Prints
per command the median over rounds of the mean wall time per run, the median
CPU time, the ratio to the reference command (--ref NAME, default the first),
and the peak resident memory of three separate runs under /usr/bin/time (a
child's own figure would include the Python process it was spawned from).

Usage: interleave.py [--rounds N] [--runs N] [--ref NAME] NAME=COMMAND ...
COMMAND is split on blanks (no shell); standard output goes to /dev/null.
"""
import argparse
import os
import statistics
import subprocess
import time


def run_once(argv, cwd):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def peak_kb(argv, cwd):
    """The largest maximum resident set size of three runs, in KiB."""
    peak = 0
    for _ in range(3):
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peak = max(peak, int(done.stderr.strip().splitlines()[-1]))
    return peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--ref")
    parser.add_argument("--cwd", default=".")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    names, argvs = [], []
    for entry in args.commands:
        name, command = entry.split("=", 1)
        argv = command.split()
        if not os.path.isabs(argv[0]):
            argv[0] = next(os.path.join(d, argv[0]) for d in os.environ["PATH"].split(":")
                           if os.access(os.path.join(d, argv[0]), os.X_OK))
        names.append(name)
        argvs.append(argv)
    walls = {n: [] for n in names}
    cpus = {n: [] for n in names}
    peak = {n: 0 for n in names}
    codes = {n: set() for n in names}
    os.chdir(args.cwd)
    for argv in argvs:  # warm the caches once
        run_once(argv, args.cwd)
    for round_ in range(args.rounds):
        order = list(zip(names, argvs))
        if round_ % 2:
            order.reverse()
        for name, argv in order:
            w = c = 0.0
            for _ in range(args.runs):
                wall, cpu, code = run_once(argv, args.cwd)
                w += wall
                c += cpu
                codes[name].add(code)
            walls[name].append(w / args.runs)
            cpus[name].append(c / args.runs)
    for name, argv in zip(names, argvs):
        peak[name] = peak_kb(argv, args.cwd)
    ref = args.ref or names[0]
    ref_wall = statistics.median(walls[ref])
    print(f"{'command':<22} {'wall ms':>8} {'cpu ms':>7} {'peak MB':>8} {'x ' + ref:>14}  exit")
    for name in names:
        wall = statistics.median(walls[name])
        print(f"{name:<22} {wall * 1000:8.2f} {statistics.median(cpus[name]) * 1000:7.2f} "
              f"{peak[name] / 1024:8.1f} {wall / ref_wall:14.2f}  "
              f"{','.join(str(c) for c in sorted(codes[name]))}")


if __name__ == "__main__":
    main()
