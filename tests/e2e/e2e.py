#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""End-to-end tests of Quelmora on a real X display.

Each scenario starts its own Xvfb (no window manager), copies the program
folder into a temporary folder, starts the real `quelmora` there with its
settings, caches and TEMP isolated, on a D-Bus session bus of its own (as on a
desktop), and drives it as a person would: xdotool moves the pointer, clicks
and types; python3-xlib looks at the windows. The texts of message boxes are
read as a user can take them: Ctrl+C copies a box's title, text and buttons to
the clipboard, as on Windows. What the window holds and tells a screen reader
is read over AT-SPI (atspi_probe.py). The tests wait for conditions, never
for a time: where nothing can be seen to change, App.settle() lets the
program's event loop go round until it has taken all input sent before.

    e2e.py SCENARIO --program-dir DIR --made-fixtures DIR [--drag-source EXE]
           [--fixtures DIR] [--artifacts DIR]

--made-fixtures names the images the build makes (tests/fixtures/make-fixtures.py);
--fixtures the ones kept in the repository.

On a failure the screen is saved as SCENARIO-failure.png in the artifacts
folder and the temporary folder is kept.
"""

import argparse
import configparser
import ctypes
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

try:
    from Xlib import X, Xatom, protocol
    from Xlib import display as xdisplay
    from Xlib import error as xerror
except ImportError:
    sys.exit("e2e: python3-xlib is missing (scripts/install-deps.sh installs it)")

HINT = ("Unable to decode (Hint: check the quality of the image against the images "
        "found behind the 'Load Sample' button.")
NOT_FOUND = "File Not Found."
TITLE = "Quelmora"
SAMPLES_QUESTION = ("Would you like this software to open the folder where these sample "
                    "files are stored (so that you can view them before working with them)?")
COPIED_MESSAGE = ("Results have been copied to the clipboard.\n\nClick a text area where you "
                  "normally type and press Ctrl+V to paste the clipboard.")

WINDOW_SIZE = (536, 564)
QT_COPY_ACTION = 1
# Left, top, width, height in twips of the window's layout (15 twips a pixel).
LAYOUT = {
    "Help": (120, 120, 7800, 405),
    "ImageList": (120, 630, 7800, 2310),
    "Add Image File(s)": (120, 3030, 3840, 405),
    "Add All File(s) In Folder": (4080, 3015, 3840, 405),
    "Clear Image List": (120, 3540, 3840, 405),
    "Load Sample/Example Files": (4080, 3540, 3840, 405),
    "Start Scanning": (120, 4050, 7800, 405),
    "ResultsList": (120, 4545, 7800, 2310),
    "Save Results As Text": (120, 6945, 3840, 405),
    "Send Results To Excel": (4080, 6945, 3840, 405),
    "Copy Results To Clipboard": (120, 7455, 3840, 405),
    "Clear Results List": (4080, 7455, 3840, 405),
}

# Deadlines for conditions, generous for a loaded machine: waits end as soon
# as what they wait for is there.
WINDOW_TIMEOUT = 60.0
SCAN_TIMEOUT = 300.0


STARTED = time.monotonic()


class Failure(Exception):
    pass


def note(text):
    print(f"  {time.monotonic() - STARTED:5.1f} s  {text}", flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what} differs\n  expected: {expected!r}\n  actual:   {actual!r}")


def wait_for(what, predicate, timeout=WINDOW_TIMEOUT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def become_subreaper():
    """Orphaned grandchildren (decoders left by a program that ended) come to us."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_CHILD_SUBREAPER = 36
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Failure("cannot become a child subreaper")


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


class XServer:
    """An Xvfb on the first free display, ended by stop()."""

    def __init__(self, log_path, size="1280x1024"):
        reader, writer = os.pipe()
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", f"{size}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[writer], stdout=self.log, stderr=subprocess.STDOUT)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([reader], [], [], max(left, 0))
            chunk = os.read(reader, 16) if ready else b""
            if not chunk:
                os.close(reader)
                self.stop()
                raise Failure(f"Xvfb did not start (see {log_path})")
            number += chunk
        os.close(reader)
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class SessionBus:
    """A D-Bus session bus of the test's own, ended by stop(). Without one,
    Qt asks libdbus for the desktop's, which (with dbus-x11 installed) starts
    one through dbus-launch that outlives the program."""

    def __init__(self, root, env):
        self.log = open(root / "dbus.log", "wb")
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             f"--address=unix:path={root / 'bus'}", "--print-address=1"],
            env=env, stdout=subprocess.PIPE, stderr=self.log)
        deadline = time.monotonic() + WINDOW_TIMEOUT
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            chunk = os.read(self.process.stdout.fileno(), 256) if ready else b""
            if not chunk:
                self.stop()
                raise Failure(f"dbus-daemon did not start (see {root / 'dbus.log'})")
            line += chunk
        self.address = line.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.log.close()


class Window:
    def __init__(self, xid, name, x, y, width, height):
        self.id, self.name = xid, name
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"<{self.name!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class Session:
    """One scenario's world: an X server, a private home and a program folder copy."""

    def __init__(self, scenario, args, root=None, program_dir="program", screen="1280x1024"):
        self.scenario = scenario
        self.args = args
        if root:
            root.mkdir()
        self.root = root or Path(tempfile.mkdtemp(prefix=f"quelmora-e2e-{scenario}-"))
        self.home = self.root / "home"
        self.temp = self.root / "temp"
        self.program_dir = self.root / program_dir
        self.fake_bin = self.root / "fake-bin"
        self.opened_log = self.root / "opened.log"
        for folder in (self.home, self.temp, self.fake_bin, self.home / ".runtime"):
            folder.mkdir(parents=True)
        os.chmod(self.home / ".runtime", 0o700)
        self.copy_program()
        # The desktop opener is replaced so that nothing outside is started;
        # it records what the program asked it to open.
        self.write_script(self.fake_bin / "xdg-open",
                          f'printf "%s\\n" "$*" >> "{self.opened_log}"\n'
                          f'printf "%s\\n" "${{NO_AT_BRIDGE-unset}}" >> "{self.root}/opener-env.log"\n')
        self.x = XServer(self.root / "xvfb.log", screen)
        self.display = xdisplay.Display(self.x.name)
        self.apps = []
        self.helpers = []
        self.env = self.make_env()
        self.bus = SessionBus(self.root, self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.clipboard_claim = None
        self.pings = 0
        self.display.screen().root.change_attributes(event_mask=X.StructureNotifyMask)

    def copy_program(self):
        source = Path(self.args.program_dir)
        self.program_dir.mkdir(parents=True)
        for name in ("quelmora", "QRCode", "drag.ico"):
            if (source / name).exists():
                shutil.copy2(source / name, self.program_dir / name)
        shutil.copytree(source / "Samples", self.program_dir / "Samples")

    def make_env(self):
        env = {key: value for key, value in os.environ.items() if key not in (
            "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
            "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
            "KDE_FULL_SESSION", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
            "QUELMORA_SPREADSHEET_OPENER", "XAUTHORITY")}
        env.update({
            "DISPLAY": self.x.name,
            "QT_QPA_PLATFORM": "xcb",
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_RUNTIME_DIR": str(self.home / ".runtime"),
            "XDG_DOCUMENTS_DIR": str(self.home / "Documents"),
            "TEMP": str(self.temp),
            "LC_ALL": "C.UTF-8",
            # Qt's AT-SPI bridge runs without a screen reader, so that the
            # tests read the window as one would.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "PATH": f"{self.fake_bin}:{os.environ.get('PATH', '/usr/bin:/bin')}",
        })
        return env

    @staticmethod
    def write_script(path, body):
        path.write_text("#!/bin/sh\n" + body)
        path.chmod(0o755)

    # --- processes -------------------------------------------------------

    def start_program(self, program=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        app = App(self, program or self.program_dir / "quelmora", env)
        self.apps.append(app)
        return app

    def start_helper(self, command):
        log = open(self.root / f"helper-{len(self.helpers)}.log", "wb")
        process = subprocess.Popen(command, env=self.env, cwd=self.root, stdout=log,
                                   stderr=subprocess.STDOUT)
        self.helpers.append((process, log))
        return process

    def xdo(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, timeout=60,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed: "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode().strip()

    def click_at(self, x, y):
        # No --sync: it waits for a move, and there is none when the pointer
        # already stands there. The server takes the move before the click.
        self.xdo("mousemove", int(x), int(y), "click", "1")

    def key(self, *keys):
        self.xdo("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.xdo("type", "--delay", "8", text)

    # --- windows ---------------------------------------------------------

    def windows(self, pid):
        """The mapped top-level windows of process pid (pop-ups excluded)."""
        d = self.display
        root = d.screen().root
        pid_atom = d.intern_atom("_NET_WM_PID")
        name_atom = d.intern_atom("_NET_WM_NAME")
        utf8 = d.intern_atom("UTF8_STRING")
        # Under a window manager the root's children are its frames; it lists
        # the programs' own windows.
        clients = root.get_full_property(d.intern_atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        candidates = ([d.create_resource_object("window", xid) for xid in clients.value]
                      if clients else root.query_tree().children)
        found = []
        for window in candidates:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable or attributes.override_redirect:
                    continue
                owner = window.get_full_property(pid_atom, Xatom.CARDINAL)
                if not owner or owner.value[0] != pid:
                    continue
                name = window.get_full_property(name_atom, utf8)
                geometry = window.get_geometry()
                position = window.translate_coords(root, 0, 0)
                found.append(Window(window.id, name.value.decode() if name else "",
                                    -position.x, -position.y, geometry.width, geometry.height))
            except (xerror.BadWindow, xerror.BadDrawable):
                continue
        return found

    def focused(self):
        return int(self.xdo("getwindowfocus"))

    def settle(self, window_id, turns=3, timeout=WINDOW_TIMEOUT):
        """Waits until the program owning the window has taken every input
        event sent before: it answers each _NET_WM_PING from its event loop,
        and a few answers in a row mean that events it had read and queued
        were handed to its widgets as well."""
        d = self.display
        window = d.create_resource_object("window", window_id)
        protocols, ping = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("_NET_WM_PING")
        for _ in range(turns):
            self.pings += 1
            token = self.pings
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=protocols,
                data=(32, [ping, token, window_id, 0, 0])), event_mask=X.NoEventMask)
            d.flush()
            deadline = time.monotonic() + timeout
            while True:
                while d.pending_events():
                    event = d.next_event()
                    if (event.type == X.ClientMessage and event.client_type == protocols
                            and event.data[1][0] == ping and event.data[1][1] == token):
                        break
                else:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        raise Failure(f"the program did not answer a ping within {timeout:g} s")
                    select.select([d.fileno()], [], [], min(left, 0.1))
                    continue
                break

    def atspi(self, *args):
        """atspi_probe.py's answer, as a screen reader on this session's bus
        would get it."""
        result = subprocess.run(
            [sys.executable, str(Path(__file__).resolve().parent / "atspi_probe.py"),
             *map(str, args)], env=self.env, timeout=60, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise Failure(f"atspi_probe.py {' '.join(map(str, args))} failed: "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def claim_clipboard(self):
        """Takes the clipboard, so that a later owner shows that the program set it."""
        d = self.display
        if self.clipboard_claim is None:
            self.clipboard_claim = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.clipboard_claim.set_selection_owner(d.intern_atom("CLIPBOARD"), X.CurrentTime)
        d.sync()

    def clipboard_taken(self):
        d = self.display
        owner = d.get_selection_owner(d.intern_atom("CLIPBOARD"))
        return owner not in (X.NONE, 0) and owner.id != self.clipboard_claim.id

    def read_clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                env=self.env, timeout=60, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise Failure(f"xclip cannot read the clipboard: {result.stderr.decode().strip()}")
        return result.stdout

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self, keep):
        for app in self.apps:
            app.kill()
        for process, log in self.helpers:
            if process.poll() is None:
                process.kill()
                process.wait()
            log.close()
        self.display.close()
        self.bus.stop()
        self.x.stop()
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)


class App:
    """The running program and its main window."""

    def __init__(self, session, program, env):
        self.session = session
        self.log = open(session.root / f"quelmora-{len(session.apps)}.log", "wb")
        self.process = subprocess.Popen([str(program)], env=env, cwd=session.home,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        self.main = wait_for("the main window", self.find_main)
        note(f"{program} started: main window {self.main}")
        check((self.main.width, self.main.height) == WINDOW_SIZE,
              f"main window is {self.main.width}x{self.main.height}, not 536x564")

    def find_main(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        for window in self.session.windows(self.pid):
            if window.name == TITLE and (window.width, window.height) == WINDOW_SIZE:
                return window
        return None

    def origin(self):
        d = self.session.display
        window = d.create_resource_object("window", self.main.id)
        position = window.translate_coords(d.screen().root, 0, 0)
        return -position.x, -position.y

    def point(self, control, dx=None, dy=None):
        """A point of a control: its centre, or dx, dy pixels from its top left corner."""
        left, top, width, height = (v / 15 for v in LAYOUT[control])
        ox, oy = self.origin()
        return (ox + left + (width / 2 if dx is None else dx),
                oy + top + (height / 2 if dy is None else dy))

    def click(self, control, dx=None, dy=None):
        self.session.click_at(*self.point(control, dx, dy))

    def dialogs(self):
        return [w for w in self.session.windows(self.pid) if w.id != self.main.id]

    def settle(self):
        self.session.settle(self.main.id)

    def image_count(self):
        """How many files the image list holds, as a screen reader reads it
        (-1 while AT-SPI does not show the list yet)."""
        return int(self.session.atspi("rows", self.pid, "Image list"))

    def wait_images(self, count, what):
        wait_for(f"{what}: {count} images in the list",
                 lambda: self.image_count() == count, SCAN_TIMEOUT, 0.2)

    def wait_dialog(self, title, timeout=WINDOW_TIMEOUT):
        def found():
            if self.process.poll() is not None:
                raise Failure(f"the program ended with status {self.process.returncode}")
            shown = self.dialogs()
            return shown[0] if len(shown) == 1 and shown[0].name == title else None
        try:
            dialog = wait_for(f"a window titled {title!r}", found, timeout)
        except Failure as failure:
            raise Failure(f"{failure}; windows shown: {self.dialogs()}") from None
        wait_for(f"{title!r} to take the keyboard focus",
                 lambda: self.session.focused() == dialog.id)
        return dialog

    def wait_no_dialog(self, timeout=WINDOW_TIMEOUT):
        wait_for("the dialog to close", lambda: not self.dialogs(), timeout)

    def message_box(self, title=TITLE, timeout=WINDOW_TIMEOUT):
        """Waits for a message box and answers its title and text (Ctrl+C copies them)."""
        box = self.wait_dialog(title, timeout)
        self.session.claim_clipboard()
        self.session.key("ctrl+c")
        wait_for("the message box to copy its text", self.session.clipboard_taken)
        copied = self.session.read_clipboard().decode()
        parts = copied.split("---------------------------\n")
        check(len(parts) >= 4, f"unexpected copy of a message box: {copied!r}")
        check_equal(parts[1].rstrip("\n"), title, "message box title")
        return box, parts[2][:-1]

    def expect_message(self, text, title=TITLE, answer="Return", timeout=WINDOW_TIMEOUT):
        _, shown = self.message_box(title, timeout)
        check_equal(shown, text, f"text of the {title!r} box")
        self.session.key(answer)
        self.wait_no_dialog()

    def answer_input(self, text):
        self.wait_dialog(TITLE)
        self.session.key("ctrl+a")
        self.session.type_text(text)
        self.session.key("Return")

    def answer_file_dialog(self, title, path):
        dialog = self.wait_dialog(title)
        self.session.key("ctrl+a")
        self.session.type_text(str(path))
        # The name box's completer opens as the keys arrive: Return goes
        # once the dialog has taken them all, so that it reaches the dialog.
        self.session.settle(dialog.id)
        self.session.key("Return")
        self.wait_no_dialog()

    def collect_folder(self, extension, folder, count):
        """Collects the folder's files by extension; count is how many it holds."""
        note(f"Add All File(s) In Folder: {extension!r} in {folder}")
        before = wait_for("the image list over AT-SPI",
                          lambda: [n for n in [self.image_count()] if n >= 0])[0]
        self.click("Add All File(s) In Folder")
        self.answer_input(extension)
        self.answer_file_dialog("Please select folder:", folder)
        # The walk of the tree goes on after the browser closes.
        self.wait_images(before + count, "the folder walk")

    def scan(self):
        note("Start Scanning")
        self.click("Start Scanning")
        self.expect_message("Done.", timeout=SCAN_TIMEOUT)
        note("Done.")

    def save_results(self, path):
        note(f"Save Results As Text: {path}")
        self.click("Save Results As Text")
        self.answer_file_dialog("Save List", path)
        wait_for(f"{path} to be written", lambda: path.exists() and path.stat().st_size > 0)
        return path.read_bytes()

    def send_close(self):
        """What the window manager sends when the user closes the window."""
        d = self.session.display
        window = d.create_resource_object("window", self.main.id)
        event = protocol.event.ClientMessage(
            window=window, client_type=d.intern_atom("WM_PROTOCOLS"),
            data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.sync()

    def close_and_wait(self, seconds, what):
        """Closes the window; the program's exit status once it has ended."""
        self.send_close()
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what} did not end within {seconds} s of closing its window")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


# --- window manager --------------------------------------------------------

def start_window_manager(session):
    if not shutil.which("openbox"):
        note("openbox is not installed: the screenshots have no title bars")
        return
    # Openbox draws the same buttons on every window; the program asks for no
    # maximise button (as desktops that read its hints show it), so none is drawn.
    command = ["openbox", "--sm-disable"]
    system_config = Path("/etc/xdg/openbox/rc.xml")
    if system_config.exists():
        config = session.root / "openbox-rc.xml"
        config.write_text(system_config.read_text().replace(
            "<titleLayout>NLIMC</titleLayout>", "<titleLayout>NLIC</titleLayout>"))
        command += ["--config-file", str(config)]
    session.start_helper(command)
    d = session.display
    root = d.screen().root
    wait_for("the window manager", lambda: root.get_full_property(
        d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW))
    # A calm grey behind the windows instead of black.
    colormap = d.screen().default_colormap
    root.change_attributes(background_pixel=colormap.alloc_color(0x8c00, 0x9600, 0xa000).pixel)
    root.clear_area()
    d.sync()


def frame_extents(session, window):
    d = session.display
    xwindow = d.create_resource_object("window", window.id)
    extents = xwindow.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
    left, right, top, bottom = extents.value if extents else (0, 0, 0, 0)
    return (window.x - left, window.y - top,
            window.x + window.width + right, window.y + window.height + bottom)


# --- expected results -----------------------------------------------------

def load_manifest(path):
    rows = {}
    lines = Path(path).read_text(encoding="utf-8").split("\n")
    for line in lines[1:]:
        if not line:
            continue
        image, decoder, text = line.split("\t")
        text = (text.replace("\\r", "\r").replace("\\n", "\n").replace("\\t", "\t"))
        rows[image] = (decoder, text)
    return rows


def as_zbar_reads_it(text):
    """The barcode tool's result: line ends and tabs become blanks, one more for the last line end."""
    return text.replace("\r\n", "\n").replace("\n", " ").replace("\t", " ") + " "


def results_text(rows):
    out = "Image File\tResult\t\r\n"
    for image, result in rows:
        out += f"{image}\t{result}\t\r\n"
    return (out + "\r\n").encode("utf-8")


def clipboard_text(rows, marked):
    widths = [max(len(row[c]) for row in rows) for c in (0, 1)]
    out = ""
    for index in marked:
        image, result = rows[index]
        out += image + " " * (widths[0] - len(image)) + "\t" + result
        out = out.rstrip(" ") + "\r\n"
    return out.encode("utf-8")


def listed_files(folder, suffix=None):
    """A folder's files as the folder walk takes them: sorted by the bytes of their names."""
    names = [n for n in os.listdir(folder) if (Path(folder) / n).is_file()
             and not n.startswith("~") and (suffix is None or n.endswith(suffix))]
    return [Path(folder) / n for n in sorted(names, key=os.fsencode)]


# --- scenarios --------------------------------------------------------------

def scenario_main_road(s):
    """Folder collection, a scan with both decoders, and the three exports."""
    samples = s.program_dir / "Samples"
    fixtures = Path(s.args.fixtures)
    manifest = load_manifest(Path(s.args.source_samples) / "manifest.tsv")
    scans = s.root / "Scans"
    (scans / "2021").mkdir(parents=True)
    shutil.copy(samples / "01-clean.png", scans / "01-clean.png")
    shutil.copy(samples / "09-light-on-dark.png", scans / "it's light on dark.png")
    shutil.copy(fixtures / "office-hours.png", scans / "office-hours.png")
    shutil.copy(fixtures / "equals.png", scans / "equals.png")
    shutil.copy(Path(s.args.made_fixtures) / "unreadable.png", scans / "unreadable.png")
    shutil.copy(samples / "05-small.png", scans / "gone.png")
    shutil.copy(samples / "04-accents.jpg", scans / "accents.jpg")
    shutil.copy(samples / "06-turned.png", scans / "2021" / "06-turned.png")

    decoded = {
        "01-clean.png": as_zbar_reads_it(manifest["01-clean.png"][1]),
        "it's light on dark.png": manifest["09-light-on-dark.png"][1],
        # Its data ends in a blank and CR LF; the tool adds a line end of its own.
        "office-hours.png":
            "UI office hours signup http://www.corp.google.com/sparrow/ui_office_hours/   ",
        "equals.png": '=HYPERLINK("https://www.quelmora.example/") a=b==c ',
        "06-turned.png": as_zbar_reads_it(manifest["06-turned.png"][1]),
    }
    failed = {"unreadable.png": HINT, "gone.png": NOT_FOUND}
    order = listed_files(scans, ".png") + listed_files(scans / "2021", ".png")
    rows = []
    for path in order:
        if path.name in decoded:
            rows.append((path.name, decoded[path.name]))
        else:
            rows.append((str(path), failed[path.name]))

    opener_out = s.root / "opened-workbook.xlsx"
    opener = s.fake_bin / "spreadsheet-opener"
    s.write_script(opener, f'printf "%s" "$1" > "{s.root}/workbook-path"\n'
                           f'cp "$1" "{opener_out}"\n')
    app = s.start_program(extra_env={"QUELMORA_SPREADSHEET_OPENER": str(opener)})

    app.collect_folder("png", scans, len(order))
    settings = configparser.ConfigParser(interpolation=None)
    settings.optionxform = str
    settings.read(s.home / ".config" / "Drovanik" / "Drovanik.conf")
    check_equal(settings.get("Quelmora", "Extension", fallback=None), "png", "setting Extension")
    check_equal(settings.get("Quelmora", "LastFolder", fallback=None), str(scans),
                "setting LastFolder")

    (scans / "gone.png").unlink()   # listed, then gone before the scan
    app.scan()
    check(not (s.temp / "zbarimg").exists(), "the barcode tool was left in TEMP after the scan")

    saved = app.save_results(s.root / "results.txt")
    check_equal(saved, results_text(rows), "saved results")

    # Mark two rows: the one read by the second reader and the one read by neither.
    marked = [i for i, (name, _) in enumerate(rows)
              if name in ("it's light on dark.png", str(scans / "qr-model-1.png"))]
    app.click("ResultsList", dx=60, dy=26)
    s.key("Home")
    position = 0
    for index in marked:
        s.key(*["Down"] * (index - position))
        s.key("space")
        position = index
    s.claim_clipboard()
    app.click("Copy Results To Clipboard")
    app.wait_dialog(TITLE)
    wait_for("the results on the clipboard", s.clipboard_taken)
    check_equal(s.read_clipboard(), clipboard_text(rows, marked), "clipboard text")
    app.expect_message(COPIED_MESSAGE)

    app.click("Send Results To Excel")
    wait_for("the spreadsheet opener to receive the workbook", opener_out.exists)
    workbook_path = Path((s.root / "workbook-path").read_text())
    check(workbook_path.parent == s.home / "Documents" and workbook_path.suffix == ".xlsx",
          f"workbook not written to the documents folder: {workbook_path}")
    check_workbook(opener_out, rows)
    app.settle()
    check(not app.dialogs(), f"a box appeared after the export: {app.dialogs()}")


def check_workbook(path, rows):
    try:
        import openpyxl
    except ImportError:
        raise Failure("python3-openpyxl is missing (scripts/install-deps.sh installs it)")
    sheet = openpyxl.load_workbook(path).active
    cells = [[cell.value for cell in row] for row in sheet.iter_rows()]
    expected = [["Image File", "Result"]] + [[a, b.replace("=", "")] for a, b in rows]
    check_equal(cells, expected, "workbook cells")
    for row in sheet.iter_rows():
        for cell in row:
            check(cell.data_type == "s", f"cell {cell.coordinate} is not a text: {cell.data_type}")
    for letter, column in (("A", 0), ("B", 1)):
        longest = max(len(row[column]) for row in expected)
        width = sheet.column_dimensions[letter].width
        check(width >= min(longest, 255), f"column {letter} is {width} wide for {longest} characters")


def scenario_drop(s):
    """Files and a folder dropped onto the image list from another program."""
    samples = s.program_dir / "Samples"
    drop = s.root / "Drop"
    folder = drop / "Folder"
    (folder / "sub").mkdir(parents=True)
    notes = drop / "notes 1.txt"
    notes.write_text("not an image\n")
    shutil.copy(samples / "02-web-address.gif", folder / "web address.gif")
    shutil.copy(samples / "01-clean.png", folder / "~$lock.png")
    shutil.copy(samples / "05-small.png", folder / "sub" / "05-small.png")
    smudged = drop / "07-smudged.png"
    shutil.copy(samples / "07-smudged.png", smudged)
    manifest = load_manifest(Path(s.args.source_samples) / "manifest.tsv")
    texts = {
        "web address.gif": as_zbar_reads_it(manifest["02-web-address.gif"][1]),
        "05-small.png": as_zbar_reads_it(manifest["05-small.png"][1]),
        "07-smudged.png": as_zbar_reads_it(manifest["07-smudged.png"][1]),
    }
    order = [notes] + listed_files(folder) + listed_files(folder / "sub") + [smudged]
    rows = [(p.name, texts[p.name]) if p.name in texts else (str(p), HINT) for p in order]

    app = s.start_program()
    source = s.start_helper([s.args.drag_source, str(notes), str(folder), str(smudged)])
    wait_for("the drag source window",
             lambda: [w for w in s.windows(source.pid) if w.name == "Drag Source"])
    s.xdo("mousemove", 60, 60)
    s.xdo("mousedown", "1")
    start = (60, 60)
    target = app.point("ImageList")
    for step in range(1, 21):
        x = start[0] + (target[0] - start[0]) * step / 20
        y = start[1] + (target[1] - start[1]) * step / 20
        s.xdo("mousemove", int(x), int(y))
        time.sleep(0.03)  # the pace of a hand, not a wait for anything
    log = s.root / "helper-0.log"
    wait_for("the image list to offer to take the drop",
             lambda: f"target offers action {QT_COPY_ACTION}" in log.read_text())
    s.xdo("mouseup", "1")
    wait_for("the drop to end", lambda: "drop action" in log.read_text())
    check_equal(log.read_text().strip().splitlines()[-1], f"drop action {QT_COPY_ACTION}",
                "the drag source's report (the list takes a copy)")
    # The list fetches the dropped data and walks the folder.
    app.wait_images(len(order), "the drop")

    app.scan()
    check_equal(app.save_results(s.root / "results.txt"), results_text(rows), "saved results")


def scenario_samples(s):
    """Load Sample/Example Files answered No, then Yes, then a scan of the samples."""
    manifest = load_manifest(Path(s.args.source_samples) / "manifest.tsv")
    app = s.start_program()

    note("Load Sample/Example Files, answered No")
    app.click("Load Sample/Example Files")
    app.expect_message(SAMPLES_QUESTION, answer="n")
    # Pressed again: nothing more is added, the question comes all the same.
    note("Load Sample/Example Files, answered Yes")
    app.click("Load Sample/Example Files")
    app.expect_message(SAMPLES_QUESTION, answer="y")
    note("answered")
    samples_folder = s.program_dir / "Samples"

    def opened_samples():
        if not s.opened_log.exists():
            return []
        return [line for line in s.opened_log.read_text().splitlines() if "/Samples" in line]
    opened = wait_for("the sample folder to be opened", opened_samples)
    check(len(opened) == 1 and str(samples_folder) in opened[0].replace("file://", ""),
          f"the sample folder was opened other than once, on Yes only: {opened}")

    app.scan()
    rows = []
    for path in listed_files(samples_folder):
        decoder, text = manifest[path.name]
        rows.append((path.name, as_zbar_reads_it(text) if decoder == "zbar" else text))
    check_equal(len(rows), len(manifest), "number of sample images")
    check_equal(app.save_results(s.root / "results.txt"), results_text(rows), "saved results")


def make_batch(s, count):
    """A folder of count images; every other one keeps both decoders busy and fails."""
    batch = s.root / "Batch"
    batch.mkdir()
    easy = s.program_dir / "Samples" / "01-clean.png"
    hard = Path(s.args.made_fixtures) / "unreadable.png"
    decodes = {}
    for i in range(count):
        name = f"image-{i:02}.png"
        shutil.copy(hard if i % 2 else easy, batch / name)
        decodes[name] = i % 2 == 0
    return batch, decodes


def wait_scan_under_way(s):
    """The barcode tool lies in TEMP only while a scan runs."""
    wait_for("the scan to begin", lambda: (s.temp / "zbarimg").exists(), SCAN_TIMEOUT, 0.01)


def scenario_double_start(s):
    """A second Start Scanning during a run does nothing."""
    batch, decodes = make_batch(s, 10)
    order = listed_files(batch)
    app = s.start_program()
    app.collect_folder("png", batch, len(order))

    note("Start Scanning")
    app.click("Start Scanning")
    wait_scan_under_way(s)
    note("the scan is under way: Start Scanning again")
    app.click("Start Scanning")
    app.settle()
    check((s.temp / "zbarimg").exists() and not app.dialogs(),
          "the scan ended before the second press could be taken during it; make the batch "
          f"larger (tool in TEMP: {(s.temp / 'zbarimg').exists()}, boxes: {app.dialogs()})")
    app.expect_message("Done.", timeout=SCAN_TIMEOUT)
    # A press held back for later would start its run now: its tool files
    # land in TEMP before it first lets the window take its events again.
    app.settle()
    check(not app.dialogs(), f"a second box came after the first Done.: {app.dialogs()}")
    check(not (s.temp / "zbarimg").exists(), "a second run is writing its tools")

    saved = app.save_results(s.root / "results.txt").decode()
    lines = saved.split("\r\n")
    firsts = [line.split("\t")[0] for line in lines[1:] if line]
    expected = [p.name if decodes[p.name] else str(p) for p in order]
    check_equal(firsts, expected, "the rows of the one run, each image once in list order")


def scenario_close_mid_scan(s):
    """Closing the window in the middle of a scan ends the program at once."""
    batch, _ = make_batch(s, 40)
    app = s.start_program()
    app.collect_folder("png", batch, 40)
    app.click("Start Scanning")
    wait_scan_under_way(s)
    decoders = wait_for("a decoder to run", lambda: children_of(app.pid), SCAN_TIMEOUT, 0.005)
    # What else is ours already (the X server, the session bus and the
    # accessibility services it started) is no leftover of the program.
    ours = set(children_of(os.getpid())) - {app.pid}
    status = app.close_and_wait(20, "the program")
    check_equal(status, 0, "exit status after closing the window")
    # Its decoders came to us when it ended: they end on their own, soon.
    def strays():
        for pid in children_of(os.getpid()):
            if pid not in ours:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
        return [pid for pid in children_of(os.getpid()) if pid not in ours]
    try:
        wait_for("the decoders of the ended program to end", lambda: not strays(), SCAN_TIMEOUT)
    except Failure:
        left = ", ".join(f"{pid} ({command_of(pid)})" for pid in strays())
        raise Failure(f"stray processes left after closing (decoders were {decoders}): {left}")


def scenario_accessibility(s):
    """Under the gtk3 platform theme, as a screen reader meets the program over
    AT-SPI: one application for the one process, holding the window; the
    scan's status text arrives as the progress bar's description, change by
    change; and what the window starts keeps its own accessibility."""
    batch, _ = make_batch(s, 3)  # the second image keeps the decoders waiting
    order = listed_files(batch)
    app = s.start_program(extra_env={"QT_QPA_PLATFORMTHEME": "gtk3"})

    def listed():
        found = json.loads(s.atspi("apps", app.pid))
        shown = any(a.get("toolkit") == "Qt" and a.get("children", 0) >= 1 for a in found)
        return found if shown else None
    found = wait_for("the window over AT-SPI", listed)
    check_equal([(a.get("name"), a.get("toolkit")) for a in found], [("Quelmora", "Qt")],
                "the applications AT-SPI lists for the program's process")

    log = s.root / f"helper-{len(s.helpers)}.log"
    s.start_helper([sys.executable, str(Path(__file__).resolve().parent / "atspi_probe.py"),
                    "watch", str(app.pid), str(SCAN_TIMEOUT + 60)])
    wait_for("the AT-SPI listener", lambda: log.exists() and "ready" in log.read_text())

    def status_texts():
        texts = []
        for line in log.read_text().splitlines():
            if not line.startswith("{"):
                continue
            event = json.loads(line)
            if event["name"] == "Scan progress" and (not texts or texts[-1] != event["description"]):
                texts.append(event["description"])
        return texts
    app.collect_folder("png", batch, len(order))
    app.scan()
    wait_for("the status line back at rest, over AT-SPI",
             lambda: status_texts() and status_texts()[-1] == "Progress Bar")
    # A wait is told of once, without the count the bar ticks on.
    told = status_texts()
    check(not [t for t in told if re.search(r"Please wait\.\. \d", t)],
          f"a screen reader was told the wait's count: {told}")
    processed = []
    for text in told:
        text = text.removesuffix(", Please wait..")
        if text.startswith("Processing: ") and (not processed or processed[-1] != text):
            processed.append(text)
    # Qt's events carry no text: the listener reads the description when an
    # event arrives, by which time a quick image may have given way to the
    # next. The texts come in list order, and the image that keeps the
    # decoders waiting is there, as is the last.
    expected = [f"Processing: {p.name}" for p in order]
    check(processed == [t for t in expected if t in processed]
          and expected[1] in processed and expected[-1] in processed,
          f"the status texts a screen reader got: {processed}, of {expected}")

    note("Load Sample/Example Files: the folder opener keeps GTK's accessibility")
    app.click("Load Sample/Example Files")
    app.expect_message(SAMPLES_QUESTION, answer="y")
    opener_env = s.root / "opener-env.log"
    wait_for("the sample folder to be opened", opener_env.exists)
    check_equal(opener_env.read_text(), "unset\n", "NO_AT_BRIDGE as the opener got it")


def start_scaled(s, scale):
    """The program at the given scale, with a cursor file that is no picture, so
    that start-up shows an error box before the window; and a finder of its
    windows by title."""
    check(shutil.which("openbox"), "openbox is missing (scripts/install-deps.sh installs it)")
    start_window_manager(s)
    (s.program_dir / "HAND-M.CUR").write_bytes(b"not a cursor")
    env = dict(s.env, QT_SCALE_FACTOR=str(scale))
    log = open(s.root / "quelmora-0.log", "wb")
    process = subprocess.Popen([str(s.program_dir / "quelmora")], env=env, cwd=s.home,
                               stdout=log, stderr=subprocess.STDOUT)

    def shown(name):
        def find():
            if process.poll() is not None:
                raise Failure(f"the program ended with status {process.returncode}")
            return next((w for w in s.windows(process.pid) if w.name == name), None)
        return find
    return process, log, shown


def centre(extents):
    left, top, right, bottom = extents
    return (left + right) / 2, (top + bottom) / 2


def check_on_screen(s, extents, what):
    screen = s.display.screen()
    left, top, right, bottom = extents
    note(f"{what} framed at {left},{top} to {right},{bottom}")
    check(0 <= left and right <= screen.width_in_pixels and 0 <= top
          and bottom <= screen.height_in_pixels,
          f"the {what} is not wholly on the screen: {left},{top} to {right},{bottom}")


def scenario_placement(s):
    """Under a window manager: the window, frame and all, stands in the middle
    of the screen, and a box shown during start-up stands in the middle of
    where the window then appears."""
    process, log, shown = start_scaled(s, 1)
    screen = s.display.screen()
    try:
        box = wait_for("the start-up error box", shown("Application Error"))
        box_frame = frame_extents(s, box)
        check_on_screen(s, box_frame, "error box")
        wait_for("the box to take the keyboard focus", lambda: s.focused() == box.id)
        s.key("Return")

        main = wait_for("the main window", shown(TITLE))
        check_equal((main.width, main.height), WINDOW_SIZE, "the window's size")
        main_frame = frame_extents(s, main)
        check_on_screen(s, main_frame, "main window")
        check(main.y > main_frame[1], "the window has no title bar")
        x, y = centre(main_frame)
        check(abs(x - screen.width_in_pixels / 2) <= 1 and
              abs(y - screen.height_in_pixels / 2) <= 1,
              f"the window's frame is centred at {x},{y}, not in the middle of the screen")
        bx, by = centre(box_frame)
        check(abs(bx - x) <= 1 and abs(by - y) <= 1,
              f"the start-up box was centred at {bx},{by}, the window then at {x},{y}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()


def scenario_small_screen(s):
    """At twice the scale on a 1024x768 screen, under a window manager: the
    window (1072x1128 at this scale) and its start-up box fit on the screen,
    the window's controls scroll, and the Help box keeps its button on the
    screen."""
    process, log, shown = start_scaled(s, 2)
    try:
        box = wait_for("the start-up error box", shown("Application Error"))
        check_on_screen(s, frame_extents(s, box), "error box")
        wait_for("the box to take the keyboard focus", lambda: s.focused() == box.id)
        s.key("Return")

        main = wait_for("the main window", shown(TITLE))
        main_frame = frame_extents(s, main)
        check_on_screen(s, main_frame, "main window")
        check(main.y > main_frame[1], "the window has no title bar")
        check(main.height < 2 * WINDOW_SIZE[1], f"the window is {main.height} high")
        # Help is the topmost control, in view at the start: its box is taller
        # than the screen and scrolls its text.
        s.click_at(main.x + 2 * 268, main.y + 2 * 21)
        help_box = wait_for("the Help box", lambda: next(
            (w for w in s.windows(process.pid) if w.id != main.id), None))
        check_on_screen(s, frame_extents(s, help_box), "Help box")
        artifacts = Path(s.args.artifacts)
        artifacts.mkdir(parents=True, exist_ok=True)
        s.screenshot(artifacts / "small_screen.png")
        wait_for("the Help box to take the keyboard focus", lambda: s.focused() == help_box.id)
        s.key("Return")
        wait_for("the Help box to close", lambda: not any(
            w.id != main.id for w in s.windows(process.pid)))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()


SCENARIOS = {
    "placement": scenario_placement,
    "small_screen": scenario_small_screen,
    "main_road": scenario_main_road,
    "drop": scenario_drop,
    "samples": scenario_samples,
    "double_start": scenario_double_start,
    "close_mid_scan": scenario_close_mid_scan,
    "accessibility": scenario_accessibility,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--drag-source")
    here = Path(__file__).resolve().parent
    parser.add_argument("--fixtures", default=str(here / "fixtures"))
    parser.add_argument("--source-samples", default=str(here.parent.parent / "Samples"))
    parser.add_argument("--made-fixtures", required=True)
    parser.add_argument("--artifacts", default=".")
    args = parser.parse_args()

    for tool in ("Xvfb", "xdotool", "xclip", "import"):
        if not shutil.which(tool):
            sys.exit(f"e2e: {tool} is missing (scripts/install-deps.sh installs it)")
    become_subreaper()
    started = time.monotonic()
    session = Session(args.scenario, args,
                      screen="1024x768" if args.scenario == "small_screen" else "1280x1024")
    ok = False
    try:
        SCENARIOS[args.scenario](session)
        ok = True
    except Failure as failure:
        print(f"FAIL {args.scenario}: {failure}")
    except Exception:
        print(f"FAIL {args.scenario}: unexpected error")
        traceback.print_exc(file=sys.stdout)
    if not ok:
        artifacts = Path(args.artifacts)
        artifacts.mkdir(parents=True, exist_ok=True)
        shot = artifacts / f"{args.scenario}-failure.png"
        session.screenshot(shot)
        print(f"screen saved as {shot}; files kept in {session.root}")
    session.close(keep=not ok)
    if ok:
        print(f"PASS {args.scenario} ({time.monotonic() - started:.1f} s)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
