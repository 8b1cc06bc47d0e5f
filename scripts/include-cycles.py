#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Lists the include circles among the sources: each file pair X.h/X.cpp is
one unit, and unit X depends on unit Y when either of X's files includes
"Y.h". Prints each circle (a strongly connected set of units) and exits 1
when there is any.

Usage: scripts/include-cycles.py [FOLDER]   (default: src)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(root):
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext in (".h", ".cpp"):
                found.setdefault(stem, []).append(os.path.join(folder, name))
    return found


def edges(found):
    graph = {unit: set() for unit in found}
    for unit, paths in found.items():
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as f:
                for target in INCLUDE.findall(f.read()):
                    other = os.path.splitext(os.path.basename(target))[0]
                    if other != unit and other in graph:
                        graph[unit].add(other)
    return graph


def circles(graph):
    # Tarjan's strongly connected components, iteratively.
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    part = []
                    while True:
                        top = stack.pop()
                        on.discard(top)
                        part.append(top)
                        if top == node:
                            break
                    if len(part) > 1:
                        out.append(sorted(part))
            elif child not in index:
                index[child] = low[child] = counter[0]
                counter[0] += 1
                stack.append(child)
                on.add(child)
                work.append((child, iter(sorted(graph[child]))))
            elif child in on:
                low[node] = min(low[node], index[child])
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "src"
    graph = edges(units(root))
    found = circles(graph)
    for part in found:
        links = [f"{a} -> {b}" for a in part for b in sorted(graph[a]) if b in part]
        print(" / ".join(part) + ":  " + ", ".join(links))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
