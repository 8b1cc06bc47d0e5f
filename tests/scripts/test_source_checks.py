#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The source checks .ci/run runs, on small trees made here: what they name,
what they leave alone, and their exit status."""
import os
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=60)


class IncludeCircles(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            return run(os.path.join(REPO, "scripts", "check-includes.py"), root)

    def test_names_circles_through_sources_and_through_chains(self):
        result = self.check({
            # The spreadsheet export's old shape: each source includes the
            # other's header.
            "src/results/Book.h": "#pragma once\n",
            "src/results/Book.cpp": '#include "Book.h"\n#include "Sheet.h"\n',
            "src/results/Sheet.h": "#pragma once\n",
            "src/results/Sheet.cpp": '#include "Sheet.h"\n#include "Book.h"\n',
            # Three headers in three folders, by folder and by bare name.
            "src/a/A.h": '#include "b/B.h"\n',
            "src/b/B.h": '#include "C.h"\n',
            "src/c/C.h": '#include "a/A.h"\n',
        })
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("include circle: src/a/A, src/b/B, src/c/C", result.stdout)
        self.assertIn("include circle: src/results/Book, src/results/Sheet", result.stdout)
        self.assertIn("src/results/Sheet.cpp:2: src/results/Sheet -> src/results/Book",
                      result.stdout)

    def test_leaves_out_what_is_no_circle(self):
        result = self.check({
            # A header and its own source, and a plain chain.
            "src/app/Window.h": '#include "common/Util.h"\n',
            "src/app/Window.cpp": '#include "Window.h"\n#include <Util.h>\n',
            "src/common/Util.h": "#pragma once\n#include <vector>\n",
            # A bare name found in two folders is not guessed at.
            "src/x/Same.h": '#include "Same2.h"\n',
            "src/x/Same2.h": '#include "Twice.h"\n',
            "src/y/Twice.h": "#pragma once\n",
            "src/z/Twice.h": '#include "x/Same.h"\n',
            # Generated files and commented-out lines are no edges.
            "src/common/Util.cpp": '#include "Util.h"\n#include "moc_Util.cpp"\n'
                                   '// #include "app/Window.h"\n',
        })
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")


@unittest.skipUnless(shutil.which("clang-format-14"),
                     "clang-format-14 is missing (scripts/install-deps.sh installs it)")
class Formatting(unittest.TestCase):
    FORMATTED = "int f()\n{\n    return 1;\n}\n"
    DEVIATING = "int  f( ) {return 1;}\n"

    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            shutil.copy(os.path.join(REPO, ".clang-format"), root)
            make_tree(root, files)
            result = run(os.path.join(REPO, "scripts", "check-format.sh"), root)
            # It only reports: every file is as it was.
            for path, text in files.items():
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    self.assertEqual(source.read(), text, path)
            return result

    def test_names_each_deviating_file_and_only_those(self):
        result = self.check({
            "src/Good.cpp": self.FORMATTED,
            "tests/odd: name.cpp": self.DEVIATING,
            "bench/Bad.h": self.DEVIATING,
            "fuzz/Fine.h": self.FORMATTED,
            "docs/NotChecked.cpp": self.DEVIATING,
        })
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("2 file(s) differ", result.stderr)
        named = result.stderr.splitlines()[1:]
        self.assertEqual(sorted(named), ["bench/Bad.h", "tests/odd: name.cpp"])

    def test_passes_a_formatted_tree(self):
        result = self.check({"src/Good.cpp": self.FORMATTED, "include/q/R.h": self.FORMATTED})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
