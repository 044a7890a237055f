#!/usr/bin/python3
"""Prints what a screen reader finds of one program: its accessibility tree read over AT-SPI.

Usage: /usr/bin/python3 atspi_tree.py --pid PID [--listen]
Needs Debian's gir1.2-atspi-2.0 (hence Debian's own Python) and, in the environment, the session
bus (DBUS_SESSION_BUS_ADDRESS) whose accessibility bus the program registered on, and its DISPLAY.
Output, JSON on one line: {"found": bool, "nodes": [{"depth", "role", "name", "description",
"states", "actions"}, ...]} in tree order, the application itself first (depth 0).
With --listen it prints "listening" once it listens, and then, when its standard input ends, the
program's focus and name events in the order they came: {"events": [{"type", "detail1", "role",
"name"}, ...]}, as a screen reader is told them.
"""
import argparse
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Every child a node lists is read; a tree deeper or wider than this is not the bar's.
MAX_NODES = 500
MAX_DEPTH = 12


def node(acc, depth):
    states = sorted(Atspi.StateType(s).value_nick for s in acc.get_state_set().get_states())
    actions = []
    action = acc.get_action_iface()
    if action is not None:
        actions = [action.get_action_name(i) for i in range(action.get_n_actions())]
    return {"depth": depth, "role": acc.get_role_name(), "name": acc.get_name() or "",
            "description": acc.get_description() or "", "states": states, "actions": actions}


def walk(acc, depth, out):
    if len(out) >= MAX_NODES or depth > MAX_DEPTH:
        return
    out.append(node(acc, depth))
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


LISTENED = ("object:state-changed:focused", "object:property-change:accessible-name",
            "object:property-change:accessible-description")


def listen(pid):
    events = []

    def heard(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != pid:
                return
            events.append({"type": event.type, "detail1": event.detail1, "role": source.get_role_name(),
                           "name": source.get_name() or ""})
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(heard)
    for kind in LISTENED:
        listener.register(kind)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, lambda *_: Atspi.event_quit() or False)
    print("listening", flush=True)
    Atspi.event_main()
    for kind in LISTENED:
        listener.deregister(kind)
    json.dump({"events": events}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--listen", action="store_true")
    args = ap.parse_args()
    # Milliseconds for one call, and for the first call of a program that is still starting.
    Atspi.set_timeout(3000, 5000)
    if args.listen:
        listen(args.pid)
        return 0
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != args.pid:
                continue
        except gi.repository.GLib.Error:
            continue
        walk(app, 0, out)
        break
    json.dump({"found": bool(out), "nodes": out}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
