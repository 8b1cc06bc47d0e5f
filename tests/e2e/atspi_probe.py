#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""What a screen reader learns of a process over AT-SPI (python3-gi, Atspi).

    atspi_probe.py apps PID
        one JSON line: the applications AT-SPI lists for PID, each with its
        name, toolkit and number of children
    atspi_probe.py rows PID NAME
        the number of rows of PID's table or list named NAME, or -1 when
        there is none
    atspi_probe.py watch PID SECONDS
        "ready", then one JSON line for each change of an accessible
        description in PID's objects, until SECONDS pass

It reads the session bus of DBUS_SESSION_BUS_ADDRESS, as a screen reader does.
"""

import json
import sys

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError):
    sys.exit("atspi_probe: python3-gi and gir1.2-atspi-2.0 are missing "
             "(scripts/install-deps.sh installs them)")


def process_of(accessible):
    try:
        return accessible.get_process_id()
    except GLib.Error:
        return None


def apps(pid):
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or process_of(app) != pid:
            continue
        try:
            found.append({"name": app.get_name(), "toolkit": app.get_toolkit_name(),
                          "children": app.get_child_count()})
        except GLib.Error as error:
            found.append({"error": str(error)})
    print(json.dumps(found), flush=True)


def find(accessible, name, depth=0):
    if accessible is None or depth > 8:
        return None
    try:
        if accessible.get_name() == name:
            return accessible
        count = accessible.get_child_count()
    except GLib.Error:
        return None
    # A table's cells are its children: they hold no other table.
    if accessible.get_role() in (Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE):
        return None
    for index in range(count):
        found = find(accessible.get_child_at_index(index), name, depth + 1)
        if found:
            return found
    return None


def rows(pid, name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or process_of(app) != pid:
            continue
        found = find(app, name)
        if found:
            table = found.get_table_iface()
            print(table.get_n_rows() if table else found.get_child_count(), flush=True)
            return
    print(-1, flush=True)


def watch(pid, seconds):
    def changed(event):
        source = event.source
        if source is None or process_of(source) != pid:
            return
        # The new text comes with the event, or (as Qt sends it) from the
        # object, which AT-SPI's cache has updated from the event.
        text = event.any_data if isinstance(event.any_data, str) else None
        try:
            role = source.get_role_name()
            name = source.get_name()
            if text is None:
                text = source.get_description()
        except GLib.Error:
            role = name = None
        print(json.dumps({"role": role, "name": name, "description": text}), flush=True)

    listener = Atspi.EventListener.new(changed)
    listener.register("object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), lambda: Atspi.event_quit() or False)
    print("ready", flush=True)
    Atspi.event_main()


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("apps", "rows", "watch"):
        sys.exit(__doc__)
    Atspi.init()
    if sys.argv[1] == "apps":
        apps(int(sys.argv[2]))
    elif sys.argv[1] == "rows":
        rows(int(sys.argv[2]), sys.argv[3])
    else:
        watch(int(sys.argv[2]), float(sys.argv[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
