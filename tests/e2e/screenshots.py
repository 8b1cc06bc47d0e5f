#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Takes the screenshots of the README: the program as a person sees it.

    screenshots.py --program-dir DIR --out DIR [--docs DOCS_DIR]

Under Xvfb with the openbox window manager (for the title bars), it scans the
samples ("Load Sample/Example Files", No, "Start Scanning") and takes
main-window.png; opens Help for help-box.png; and, in a second start whose
TEMP names a folder that does not exist, scans again for the error box of
error-box.png. Run by hand (cmake --build build --target screenshots).

The pictures go to --out; only with QUELMORA_UPDATE_DOCS=1 in the environment
are they copied over the tracked ones in --docs, once all three are taken.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import Failure, frame_extents, note, start_window_manager  # noqa: E402

MARGIN = 12
PICTURES = ("main-window.png", "help-box.png", "error-box.png")


def shoot(session, app, path):
    """The main window and any box over it, framed, with a narrow margin."""
    session.xdo("mousemove", 5, 5)          # no pointer, no tooltip in the picture
    time.sleep(0.8)
    boxes = [frame_extents(session, w) for w in [app.main] + app.dialogs()]
    left = max(min(b[0] for b in boxes) - MARGIN, 0)
    top = max(min(b[1] for b in boxes) - MARGIN, 0)
    right = max(b[2] for b in boxes) + MARGIN
    bottom = max(b[3] for b in boxes) + MARGIN
    subprocess.run(["import", "-window", "root", "-crop",
                    f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)],
                   env=session.env, check=True, timeout=30)
    note(f"saved {path}")


def load_samples_and_scan(app, wait_done=True):
    app.click("Load Sample/Example Files")
    app.wait_dialog(e2e.TITLE)
    app.session.key("n")
    app.wait_no_dialog()
    app.click("Start Scanning")
    if wait_done:
        app.wait_dialog(e2e.TITLE, e2e.SCAN_TIMEOUT)
        app.session.key("Return")
        app.wait_no_dialog()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--docs")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    # A private folder of our own (never a fixed name in a shared /tmp), with a
    # plain name inside: its paths show in the pictures.
    private = Path(tempfile.mkdtemp(prefix="quelmora-docs-"))
    root = private / "quelmora"
    session = e2e.Session("screenshots", args, root=root, program_dir="lib/quelmora")
    ok = False
    try:
        start_window_manager(session)
        app = session.start_program()
        load_samples_and_scan(app)
        shoot(session, app, out / "main-window.png")

        app.click("Help")
        app.wait_dialog(e2e.TITLE)
        shoot(session, app, out / "help-box.png")
        session.key("Return")
        app.wait_no_dialog()
        app.kill()

        broken = session.start_program(extra_env={"TEMP": str(session.root / "no-such-folder")})
        load_samples_and_scan(broken, wait_done=False)
        broken.wait_dialog("Application Error", e2e.SCAN_TIMEOUT)
        shoot(session, broken, out / "error-box.png")
        ok = True
    except Failure as failure:
        print(f"FAIL screenshots: {failure}")
        session.screenshot(out / "screenshots-failure.png")
    finally:
        session.close(keep=not ok)
    if not ok:
        return 1
    shutil.rmtree(private, ignore_errors=True)
    print(f"screenshots in {out}")
    if args.docs and os.environ.get("QUELMORA_UPDATE_DOCS") == "1":
        for name in PICTURES:
            shutil.copyfile(out / name, Path(args.docs) / name)
        print(f"copied into {args.docs}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
