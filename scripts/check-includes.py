#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Names every include circle among the program's sources and fails on one.

A header and its source file (Foo.h, Foo.cpp in one folder) count as one
unit: a circle is a set of units that include each other, directly or
through others, by #include "...". Such units can only be understood,
tested and moved together. System includes (<...>) and names that resolve
to no file of the tree (generated files, moc output) are left out.

Usage: scripts/check-includes.py [ROOT]   (ROOT: the repository, default
this script's). Exit status 1 when there is a circle, each printed with the
include lines that close it.
"""
import os
import re
import sys

SOURCE_DIRS = ("src", "include")
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root):
    for top in SOURCE_DIRS:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(EXTENSIONS):
                    yield os.path.relpath(os.path.join(folder, name), root)


def unit(path):
    return os.path.splitext(path)[0]


def resolver(root, files):
    known = set(files)
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)

    def resolve(including, name):
        # As the compiler looks: beside the including file first, then the
        # include folders. Every folder of src/ is one for some target, so a
        # bare name found once in the tree is that file; a bare name found
        # twice is left out rather than guessed.
        candidates = [os.path.join(os.path.dirname(including), name)]
        candidates += [os.path.join(top, name) for top in SOURCE_DIRS]
        for candidate in candidates:
            candidate = os.path.normpath(candidate)
            if candidate in known:
                return candidate
        if "/" not in name and len(by_name.get(name, [])) == 1:
            return by_name[name][0]
        return None

    return resolve


def include_edges(root, files):
    resolve = resolver(root, files)
    edges = {}  # unit -> {unit: ["file:line", ...]}
    for path in files:
        edges.setdefault(unit(path), {})
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(path, match.group(1))
                if target is None or unit(target) == unit(path):
                    continue
                edges[unit(path)].setdefault(unit(target), []).append(f"{path}:{number}")
    return edges


def circles(edges):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Iterative, so a long chain of includes cannot exhaust the stack.
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    files = list(source_files(root))
    edges = include_edges(root, files)
    found = circles(edges)
    for component in found:
        print("include circle: " + ", ".join(component))
        members = set(component)
        for source in component:
            for target, places in sorted(edges[source].items()):
                if target in members:
                    for place in places:
                        print(f"  {place}: {source} -> {target}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
