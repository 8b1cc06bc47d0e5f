#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Installs Quelmora into a temporary prefix and uses its library from outside.

    library_check.py --build-dir BUILD --libdir LIBDIR [--python-dir DIR] ...

After `cmake --install BUILD --prefix TMP` (TMP has a blank in it), reads a
QR code made with qrencode through the installed library three ways: a C++
program compiled with the flags of `pkg-config --cflags --libs quelmora`, the
same program built by a CMake project with find_package(Quelmora), and the
installed Python module (found through PYTHONPATH alone) on the image's path
and on its pixels. Each must give the code's text, bytes, version, level and
corners. The library must export its entry points and nothing else. Then the
uninstall target, after which nothing of the install is left. The build's own
install records are put back afterwards.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
from install_check import restore_install_records, save_install_records  # noqa: E402

# A version 2 code (25 modules) at 6 pixels a module inside 4 modules of
# margin: its corners lie at 24 and 24 + 25 * 6 = 174 pixels.
TEXT = "Quelmora grüße, 東京"
QRENCODE = ["-l", "M", "-v", "2", "-s", "6", "-m", "4"]
CORNERS = [(24, 24), (174, 24), (174, 174), (24, 174)]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, env=None, cwd=None):
    result = subprocess.run([str(c) for c in command], env=env, cwd=cwd, timeout=240,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        raise Failure(f"{' '.join(map(str, command))} failed ({result.returncode}):\n{output}")
    return output


def note(text):
    print(f"-- {text}", flush=True)


def check_corners(corners, what):
    for (x, y), (ex, ey) in zip(corners, CORNERS):
        check(abs(x - ex) <= 2 and abs(y - ey) <= 2,
              f"{what}: corners {corners}, not about {CORNERS}")


def check_program_output(output, what):
    """One line of read_codes.cpp: symbology, text, hex bytes, version, level, corners."""
    lines = output.splitlines()
    check(len(lines) == 1, f"{what} printed {len(lines)} lines, not one code:\n{output}")
    fields = lines[0].split("\t")
    check(fields[:5] == ["QR-Code", TEXT, TEXT.encode().hex(), "version 2", "level M"],
          f"{what} read {fields[:5]}")
    check_corners([tuple(map(int, f.split(","))) for f in fields[5:]], what)


def check_exports(library):
    """Only the entry points are the library's interface: zbar, the D-Bus stand-in
    and the internals stay inside, so they clash with nothing a caller links."""
    symbols = run(["nm", "-D", "--defined-only", "--demangle", library]).splitlines()
    names = [line.split(" ", 2)[2] for line in symbols if line.count(" ") >= 2]
    functions = sorted(n for n in names if n != "QUELMORA_0")
    check(len(functions) == 3 and all(n.startswith("quelmora::ReadCodes") for n in functions),
          f"{library.name} exports {functions}")
    soname = run(["objdump", "-p", library])
    check("SONAME               libquelmora.so.0" in soname, f"{library.name} has no SONAME 0")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--libdir", required=True, help="the library folder, under the prefix")
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--python-dir", help="the Python module's folder, under the prefix")
    parser.add_argument("--preload", help="sanitizer runtimes, for a library built with them")
    args = parser.parse_args()
    build = Path(args.build_dir)
    root = Path(tempfile.mkdtemp(prefix="quelmora-library-"))
    prefix = root / "pre fix"
    saved = save_install_records(build)
    ok = False
    try:
        note(f"cmake --install {build} --prefix '{prefix}'")
        run([args.cmake, "--install", build, "--prefix", prefix])
        libdir = prefix / args.libdir
        check((prefix / "include/quelmora/Read.h").is_file(), "no include/quelmora/Read.h")
        check_exports(libdir / "libquelmora.so")

        image = root / "code.png"
        matrix = root / "code.txt"
        run(["qrencode", *QRENCODE, "-o", image, TEXT])
        run(["qrencode", *QRENCODE, "-s", "1", "-t", "ASCII", "-o", matrix, TEXT])

        # What runs the library: with the sanitizers' runtimes first when the
        # library has them and the program does not.
        caller = dict(os.environ)
        if args.preload:
            caller.update(LD_PRELOAD=args.preload, ASAN_OPTIONS="detect_leaks=0")

        note("a C++ program through pkg-config --cflags --libs quelmora")
        env = dict(os.environ, PKG_CONFIG_PATH=str(libdir / "pkgconfig"))
        flags = shlex.split(run(["pkg-config", "--cflags", "--libs", "quelmora"], env=env))
        program = root / "pkg-config" / "read_codes"
        program.parent.mkdir()
        run([args.cxx, "-std=c++17", "-Wall", HERE / "consumer/read_codes.cpp", "-o", program,
             *flags])
        # A prefix outside the linker's search path: the caller names it.
        output = run([program, image], env=dict(caller, LD_LIBRARY_PATH=str(libdir)))
        check_program_output(output, "the pkg-config program")

        note("a CMake project with find_package(Quelmora)")
        project = root / "cmake-project"
        run([args.cmake, "-S", HERE / "consumer", "-B", project, "-G", "Ninja",
             f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_CXX_COMPILER={args.cxx}"])
        run([args.cmake, "--build", project])
        # The imported target carries the library's place: no LD_LIBRARY_PATH.
        check_program_output(run([project / "read_codes", image], env=caller),
                             "the CMake project")

        if args.python_dir:
            note("the Python module from the install, with PYTHONPATH")
            site = prefix / args.python_dir
            env = {k: v for k, v in caller.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
            env["PYTHONPATH"] = str(site)
            output = run([args.python, HERE / "python_check.py", "--site", site,
                          "--image", image, "--matrix", matrix, "--text", TEXT,
                          "--corners", repr(CORNERS)], env=env)
            print(output, end="")

        note("cmake --build --target uninstall")
        run([args.cmake, "--build", build, "--target", "uninstall"])
        check(not prefix.exists(), f"the uninstall left {sorted(map(str, prefix.rglob('*')))}")
        ok = True
    except Failure as failure:
        print(f"FAIL library: {failure}")
    finally:
        restore_install_records(saved)
    if ok:
        shutil.rmtree(root, ignore_errors=True)
        print("PASS library")
        return 0
    print(f"files kept in {root}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
