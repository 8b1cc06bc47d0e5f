#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Fails when a test of a CTest run skipped, whole or a QtTest function of it.

    check-skips.py JUNIT_FILE [--allow TEXT]

A skipped test proves nothing, so a run where one skips cannot pass. Skips
whose reason holds TEXT are allowed (scripts/run-tests.sh allows "needs root"
when it runs as an ordinary user: those run in the root pass).
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree

SKIP_LINE = re.compile(r"^SKIP\s+: (.*)$", re.MULTILINE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("junit")
    parser.add_argument("--allow")
    args = parser.parse_args()
    try:
        cases = ElementTree.parse(args.junit).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        sys.exit(f"check-skips: cannot read {args.junit}: {error}")
    skipped = []
    for case in cases:
        name = case.get("name")
        output = "".join(part.text or "" for part in case.iter("system-out"))
        if case.get("status") in ("notrun", "disabled"):
            reason = output.strip().splitlines()[-1:] or ["no reason given"]
            skipped.append(f"{name}: not run or skipped: {reason[0]}")
        for line in SKIP_LINE.findall(output):
            skipped.append(f"{name}: {line.strip()}")
    allowed = [s for s in skipped if args.allow and args.allow in s]
    refused = [s for s in skipped if s not in allowed]
    for line in allowed:
        print(f"check-skips: allowed here ({args.allow}): {line}")
    for line in refused:
        print(f"check-skips: SKIPPED: {line}")
    if refused:
        print(f"check-skips: {len(refused)} skip(s): a skipped test proves nothing; make it run "
              "here, or, if it needs root, say so in its skip reason (\"needs root ...\")")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
