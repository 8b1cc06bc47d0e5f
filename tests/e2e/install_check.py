#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Installs Quelmora into a temporary prefix, uses it, and uninstalls it.

    install_check.py --build-dir BUILD [--cmake CMAKE]

Runs `cmake --install BUILD --prefix TMP` (TMP has a blank and shell
characters in it), checks the program folder, the menu entry, the icons, the
manual pages, the AppStream file and the links on the PATH; reads two samples
through the link; starts the program the way the desktop menu does, under
Xvfb. Then a staged install of the same prefix (DESTDIR), removed by the
uninstall.cmake it carries, as when the build folder is gone: the staged tree
goes, the real install stays. Then the uninstall target, after which neither a
file nor a folder the install made is left, and which run again says there is
nothing to uninstall and succeeds. The build's own install records are put
back afterwards, so that a real install of this build can still be
uninstalled.
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import e2e  # noqa: E402  (the driver's X helpers)
from e2e import Failure, check, check_equal, note  # noqa: E402

SAMPLES = ["01-clean.png", "02-web-address.gif", "03-contact-card.bmp", "04-accents.jpg",
           "05-small.png", "06-turned.png", "07-smudged.png", "08-photographed.jpg",
           "09-light-on-dark.png"]


def run(command, env=None, cwd=None):
    result = subprocess.run([str(c) for c in command], env=env, cwd=cwd, timeout=120,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout


def must_run(command, env=None):
    status, output = run(command, env)
    if status != 0:
        raise Failure(f"{' '.join(map(str, command))} failed ({status}):\n"
                      f"{output.decode(errors='replace')}")
    return output


def exec_path(desktop_file):
    """The program of the entry's Exec key, unquoted as a menu would."""
    lines = [line for line in desktop_file.read_text().splitlines() if line.startswith("Exec=")]
    check(len(lines) == 1, f"the entry has {len(lines)} Exec keys")
    value, text, i = lines[0][len("Exec="):], "", 0
    while i < len(value):          # the key's own escapes
        if value[i] == "\\" and i + 1 < len(value):
            text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1],
                                                                                 value[i + 1])
            i += 2
        else:
            text += value[i]
            i += 1
    check(text.startswith('"') and text.endswith('"'), f"Exec is not one quoted path: {text!r}")
    inner, path, i = text[1:-1], "", 0
    while i < len(inner):
        if inner[i] == "\\" and i + 1 < len(inner) and inner[i + 1] in '"`$\\':
            path += inner[i + 1]
            i += 2
        else:
            check(inner[i] not in '"`$\\', f"unescaped {inner[i]!r} in Exec: {text!r}")
            path += inner[i]
            i += 1
    return path.replace("%%", "%")


def save_install_records(build):
    """The build's records of its last install, to be put back after a test's own install."""
    records = [build / "install_files.txt", build / "install_created_folders.txt"]
    return {r: r.read_bytes() if r.exists() else None for r in records}


def restore_install_records(saved):
    for record, content in saved.items():
        if content is None:
            record.unlink(missing_ok=True)
        else:
            record.write_bytes(content)


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in Path(folder).rglob("*")
                  if p.is_file() or p.is_symlink())


ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def library_files(args):
    """The decoding library's files, under the prefix."""
    lib, cmake = args.libdir, f"{args.libdir}/cmake/Quelmora"
    files = ["include/quelmora/Read.h", f"{lib}/libquelmora.so", f"{lib}/libquelmora.so.0",
             f"{lib}/libquelmora.so.{args.version}", f"{lib}/pkgconfig/quelmora.pc",
             f"{cmake}/QuelmoraConfig.cmake", f"{cmake}/QuelmoraConfigVersion.cmake",
             f"{cmake}/QuelmoraTargets.cmake",
             f"{cmake}/QuelmoraTargets-{args.build_type.lower()}.cmake"]
    if args.python_dir:
        files.append(f"{args.python_dir}/{args.python_module}")
    return files


def expected_files(args):
    return sorted(library_files(args) + ["bin/quelmora", "bin/quelmora-scan",
                   "lib/quelmora/QRCode", "lib/quelmora/quelmora",
                   "lib/quelmora/quelmora-scan", "lib/quelmora/quelmora-scan-worker",
                   "lib/quelmora/drag.ico",
                   "share/applications/quelmora.desktop",
                   "share/icons/hicolor/scalable/apps/quelmora.svg",
                   "share/man/man1/quelmora.1.gz", "share/man/man1/quelmora-scan.1.gz",
                   "share/metainfo/io.github.quelmora.Quelmora.metainfo.xml",
                   "share/bash-completion/completions/quelmora-scan",
                   "share/zsh/vendor-completions/_quelmora-scan",
                   "share/fish/vendor_completions.d/quelmora-scan.fish",
                   "share/quelmora/uninstall.cmake", "share/quelmora/InstallRecords.cmake",
                   "share/quelmora/install_files.txt",
                   "share/quelmora/install_created_folders.txt"]
                  + [f"share/icons/hicolor/{n}x{n}/apps/quelmora.png" for n in ICON_SIZES]
                  + [f"lib/quelmora/Samples/{name}" for name in SAMPLES])


def check_staged_install(args, build, prefix, root):
    """An install and uninstall under DESTDIR touch only the staged tree."""
    stage = root / "stage"
    live_records = save_install_records(build)
    live_before = files_under(prefix)
    must_run([args.cmake, "--install", build, "--prefix", prefix],
             env=dict(os.environ, DESTDIR=str(stage)))
    staged_prefix = Path(str(stage) + str(prefix))
    check_equal(files_under(staged_prefix), expected_files(args), "files of the staged install")
    status, output = run([args.cmake, "--build", build, "--target", "uninstall"])
    check(status != 0 and b"DESTDIR" in output,
          "an uninstall without the staged install's DESTDIR was not refused:\n"
          + output.decode(errors="replace"))
    check_equal(files_under(prefix), live_before, "the real install after a refused uninstall")
    # The build folder's records are the live install's again: the staged
    # tree is removed by its own copy, with no DESTDIR given.
    restore_install_records(live_records)
    must_run([args.cmake, "-P", staged_prefix / "share/quelmora/uninstall.cmake"])
    check(not stage.exists(), f"the staged uninstall left {files_under(stage)} in {stage}")
    check_equal(files_under(prefix), live_before, "the real install after the staged uninstall")


def check_installed(args, prefix, source_dir, build):
    program = prefix / "lib" / "quelmora"
    check_equal(files_under(prefix), expected_files(args), "installed files")
    for name in ("quelmora", "QRCode", "quelmora-scan", "quelmora-scan-worker"):
        check(os.access(program / name, os.X_OK), f"{name} is not executable")
    for name in ("quelmora", "quelmora-scan"):
        link = prefix / "bin" / name
        check(link.is_symlink() and not os.path.isabs(os.readlink(link)),
              f"bin/{name} is not a relative link")
        check_equal(link.resolve(), (program / name).resolve(), f"target of bin/{name}")
    for name in SAMPLES:
        check_equal((program / "Samples" / name).read_bytes(),
                    (source_dir / "Samples" / name).read_bytes(), f"installed sample {name}")

    # The pages and the AppStream file carry the version of the build.
    version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$",
                        (build / "CMakeCache.txt").read_text(), re.M).group(1)
    for page in ("quelmora", "quelmora-scan"):
        roff = gzip.decompress((prefix / "share/man/man1" / f"{page}.1.gz").read_bytes())
        check(f'"Quelmora {version}"'.encode() in roff.split(b"\n")[0],
              f"{page}(1) does not name version {version}")
    metainfo = (prefix / "share/metainfo/io.github.quelmora.Quelmora.metainfo.xml").read_text()
    check(f'<release version="{version}"' in metainfo, f"the metainfo does not name {version}")

    entry = prefix / "share" / "applications" / "quelmora.desktop"
    check_equal(exec_path(entry), str(program / "quelmora"), "program named by the menu entry")
    if shutil.which("desktop-file-validate"):
        status, output = run(["desktop-file-validate", entry])
        check(status == 0 and not output.strip(),
              f"desktop-file-validate complains:\n{output.decode(errors='replace')}")
    else:
        note("desktop-file-validate is not installed: the entry's syntax was not validated")
    return entry


def check_scan_through_link(prefix, home, source_dir):
    env = dict(os.environ, HOME=str(home), TEMP=str(home / "temp"),
               XDG_CONFIG_HOME=str(home / ".config"), XDG_CACHE_HOME=str(home / ".cache"))
    (home / "temp").mkdir(parents=True, exist_ok=True)
    manifest = e2e.load_manifest(source_dir / "Samples" / "manifest.tsv")
    samples = prefix / "lib" / "quelmora" / "Samples"
    names = ["01-clean.png", "09-light-on-dark.png"]   # one for each reader
    status, output = run([prefix / "bin" / "quelmora-scan", "--window-rows",
                          *[samples / n for n in names]],
                         env=env, cwd=home)
    check_equal(status, 0, "exit status of quelmora-scan through the link")
    rows = []
    for name in names:
        decoder, text = manifest[name]
        rows.append((name, e2e.as_zbar_reads_it(text) if decoder == "zbar" else text))
    check_equal(output, e2e.results_text(rows), "quelmora-scan's results")


def check_menu_start(program, session):
    """Starts the program as the menu does and closes it again."""
    app = session.start_program(program)
    check_equal(Path(os.readlink(f"/proc/{app.pid}/exe")), Path(program).resolve(),
                "the started program")
    status = app.close_and_wait(10, "the installed program")
    check_equal(status, 0, "exit status of the installed program")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", default=str(Path(__file__).resolve().parents[2]))
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--libdir", default="lib", help="the library folder, under the prefix")
    parser.add_argument("--version", required=True, help="the library's version")
    parser.add_argument("--build-type", required=True)
    parser.add_argument("--python-dir", help="the Python module's folder, under the prefix")
    parser.add_argument("--python-module", help="the Python module's file name")
    args = parser.parse_args()
    build = Path(args.build_dir)
    source_dir = Path(args.source_dir)
    root = Path(tempfile.mkdtemp(prefix="quelmora-install-"))
    prefix = root / "pre fix $`x"
    home = root / "home"
    saved = save_install_records(build)
    session = None
    ok = False
    try:
        note(f"cmake --install {build} --prefix '{prefix}'")
        must_run([args.cmake, "--install", build, "--prefix", prefix],
                 env=dict(os.environ, HOME=str(home)))
        entry = check_installed(args, prefix, source_dir, build)
        note("quelmora-scan through bin/quelmora-scan")
        check_scan_through_link(prefix, home, source_dir)
        note("the menu entry's program under Xvfb")
        session_args = argparse.Namespace(program_dir=str(prefix / "lib" / "quelmora"))
        session = e2e.Session("install", session_args)
        check_menu_start(exec_path(entry), session)
        note("a staged install and uninstall (DESTDIR)")
        check_staged_install(args, build, prefix, root)
        note("cmake --build --target uninstall, twice")
        must_run([args.cmake, "--build", build, "--target", "uninstall"])
        check(not prefix.exists(), f"the uninstall left {sorted(map(str, prefix.rglob('*')))}")
        again = must_run([args.cmake, "--build", build, "--target", "uninstall"])
        check(b"Nothing to uninstall" in again,
              f"a second uninstall did not say so:\n{again.decode(errors='replace')}")
        ok = True
    except Failure as failure:
        print(f"FAIL install: {failure}")
    finally:
        restore_install_records(saved)
        if session:
            session.close(keep=False)
    if ok:
        shutil.rmtree(root, ignore_errors=True)
        print("PASS install")
        return 0
    print(f"files kept in {root}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
