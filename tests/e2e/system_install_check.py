#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A system-wide install used by an ordinary user.

    system_install_check.py --build-dir BUILD [--cmake CMAKE]

As root, installs into a prefix that belongs to root (as a package would
under /usr), then, as the user nobody with a home of its own, reads every
sample image of the installed program folder through the installed
quelmora-scan: the light-on-dark one only the QRCode reader reads, which must
get along without writing into the program folder. Nothing may appear in the
program folder. Not run (status 77) when not root: only root can give the
files to one user and run the programs as another.
"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import Failure, check, check_equal, note  # noqa: E402
from install_check import (SAMPLES, files_under, must_run,  # noqa: E402
                           restore_install_records, save_install_records)

NOBODY = 65534
SKIP = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", default=str(Path(__file__).resolve().parents[2]))
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("SKIP: not root, so no install can belong to root and be used by another user")
        return SKIP
    build = Path(args.build_dir)
    saved = save_install_records(build)
    root = Path(tempfile.mkdtemp(prefix="quelmora-system-install-"))
    os.chmod(root, 0o755)
    prefix = root / "usr"
    home = root / "home"
    ok = False
    try:
        note(f"cmake --install {build} --prefix {prefix}, as root")
        must_run([args.cmake, "--install", build, "--prefix", prefix])
        program = prefix / "lib" / "quelmora"
        info = program.stat()
        check(info.st_uid == 0 and not info.st_mode & (stat.S_IWGRP | stat.S_IWOTH),
              "the program folder is not root's alone")
        before = files_under(program)

        home.mkdir()
        os.chown(home, NOBODY, NOBODY)
        os.chmod(home, 0o700)
        manifest = e2e.load_manifest(Path(args.source_dir) / "Samples" / "manifest.tsv")
        rows = []
        for name in SAMPLES:
            decoder, text = manifest[name]
            rows.append((name, e2e.as_zbar_reads_it(text) if decoder == "zbar" else text))
        check("qrcode" in {manifest[name][0] for name in SAMPLES},
              "no sample needs the QRCode reader")

        note("quelmora-scan over the installed samples, as the user nobody")
        result = subprocess.run(
            ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
             "env", "-i", f"HOME={home}", "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
             prefix / "bin" / "quelmora-scan", "--window-rows",
             *[program / "Samples" / n for n in SAMPLES]],
            cwd=home, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        check_equal(result.stdout.decode(errors="replace"),
                    e2e.results_text(rows).decode(),
                    "results of the installed samples (stderr: "
                    f"{result.stderr.decode(errors='replace')!r})")
        check_equal(result.returncode, 0, "exit status of quelmora-scan")
        check_equal(files_under(program), before, "the program folder after the scan")
        ok = True
    except Failure as failure:
        print(f"FAIL system install: {failure}")
    finally:
        restore_install_records(saved)
    if ok:
        shutil.rmtree(root, ignore_errors=True)
        print("PASS system install")
        return 0
    print(f"files kept in {root}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
