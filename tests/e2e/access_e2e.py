#!/usr/bin/python3
"""The real kovalt05.exe under Xvfb without a mouse: read over AT-SPI as a screen reader reads it,
and driven by keys only (xdotool key).

Usage: access_e2e.py --exe <kovalt05.exe> --fixtures <dir> --artifacts <dir> --argdump <argdump.exe>
                     --atspi-python <a Python 3 with gir1.2-atspi-2.0> --bus-launcher <at-spi-bus-launcher>
Env: KOVALT_MARIADB_INFO, the MariaDB fixture's info file.
Each journey starts its own session bus (dbus-daemon) and accessibility bus (at-spi-bus-launcher,
which starts the accessibility bus and, through it, the registry); every process started here, and
every process those started, is stopped here by its PID, also when a journey fails.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time

# The harness is shared with bar_e2e.py; importing it must not leave compiled files in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_e2e as h  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def children_of(pid):
    """Every living process below pid, from /proc, as (pid, name) pairs."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # "pid (name) state ppid ...": the name may hold blanks and parentheses.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        parents.setdefault(ppid, []).append((int(entry), name))
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child[0])
    return found


def process_name(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        return stat[stat.index("(") + 1:stat.rindex(")")]
    except OSError:
        return None


class AccessBus:
    """A session bus of its own with the accessibility bus on it, as a desktop session has."""

    def __init__(self, ctx):
        self.dir = ctx.tmp()
        socket_path = os.path.join(self.dir, "session-bus")
        self.address = "unix:path=" + socket_path
        self.daemon = h.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=" + self.address], env=ctx.display.env)
        self.launcher = None
        self.below = []
        h.wait_until("the session bus", lambda: os.path.exists(socket_path) or self.daemon.poll() is not None, 10)
        assert self.daemon.poll() is None, "dbus-daemon ended"
        self.env = dict(ctx.display.env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.launcher = h.spawn([ctx.args.bus_launcher, "--launch-immediately"], env=self.env)
        # Asked without activation, so the session bus does not start a launcher of its own.
        h.wait_until("the accessibility bus", lambda: "true" in self.send(
            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
            "string:org.a11y.Bus"), 15, 0.2)

    def send(self, *args):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", *args], env=self.env,
                           capture_output=True, text=True, timeout=10)
        return r.stdout

    def note_children(self):
        """Remembers what the buses started (the accessibility bus, the registry) while they run."""
        for root in (self.launcher, self.daemon):
            if root is not None:
                for child in children_of(root.pid):
                    if child not in self.below:
                        self.below.append(child)

    def stop(self):
        self.note_children()
        for p in (self.launcher, self.daemon):
            if p is not None:
                h.stop(p)
        # Each one ends with its bus; one that does not is stopped by its PID (its name checked, so a
        # reused PID is left alone).
        deadline = time.monotonic() + 3
        for pid, name in self.below:
            while process_name(pid) == name and time.monotonic() < deadline:
                time.sleep(0.05)
            if process_name(pid) == name:
                os.kill(pid, signal.SIGTERM)
                time.sleep(0.2)
                if process_name(pid) == name:
                    os.kill(pid, signal.SIGKILL)


class Reader:
    """What a screen reader finds of the bar, read anew (no cache) at every call."""

    def __init__(self, ctx, bus, pid):
        self.ctx = ctx
        self.bus = bus
        self.pid = pid

    def tree(self):
        r = subprocess.run([self.ctx.args.atspi_python, os.path.join(HERE, "atspi_tree.py"), "--pid", str(self.pid)],
                           env=self.bus.env, capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise AssertionError("atspi_tree.py failed: " + r.stderr[-2000:])
        return json.loads(r.stdout)["nodes"]

    def wait(self, what, probe, timeout=20):
        last = []

        def attempt():
            last[:] = self.tree()
            return probe(last)
        try:
            h.wait_until(what, attempt, timeout, 0.3)
            return list(last)
        except AssertionError:
            raise AssertionError("timed out waiting for %s; the tree:\n%s" % (what, describe(last))) from None


class Listener:
    """What a screen reader is told of the bar's focus and names while it runs."""

    def __init__(self, reader):
        self.p = h.spawn([reader.ctx.args.atspi_python, os.path.join(HERE, "atspi_tree.py"), "--pid", str(reader.pid),
                          "--listen"], env=reader.bus.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.p.stdout], [], [], 30)
        assert ready and self.p.stdout.readline().strip() == "listening", "the listener did not start"

    def stop(self):
        out, _ = self.p.communicate(timeout=30)
        return json.loads(out)["events"]


def named(nodes, name, role=None):
    found = [n for n in nodes if n["name"] == name and (role is None or n["role"] == role)]
    return found[0] if found else None


def buttons(nodes):
    return [n for n in nodes if n["role"] == "push button"]


def tile_buttons(nodes, pictures=("Zavřít", "Minimalizovat", "Posunout nahoru", "Posunout dolů")):
    return [n for n in buttons(nodes) if n["name"] not in pictures]


def focused_name(nodes):
    names = [n["name"] for n in nodes if "focused" in n["states"]]
    return names[0] if len(names) == 1 else names


def describe(nodes):
    lines = []
    for n in nodes:
        line = "%s%s \"%s\"" % ("  " * n["depth"], n["role"], n["name"])
        if n["description"]:
            line += " — \"%s\"" % n["description"]
        line += "  [%s]" % ", ".join(n["states"])
        if n["actions"]:
            line += "  actions: %s" % ", ".join(n["actions"])
        lines.append(line)
    return "\n".join(lines)


def save(ctx, name, nodes):
    with open(os.path.join(ctx.artifacts, name), "w", encoding="utf-8") as f:
        f.write(describe(nodes) + "\n")


def key(ctx, *keys):
    for k in keys:
        ctx.display.run("xdotool", "key", "--delay", "60", k)
        time.sleep(0.15)


def focus_window(ctx, wid):
    """Gives the bar the keyboard, as a click on its taskbar button would."""
    ctx.display.run("xdotool", "windowfocus", "--sync", str(wid), check=False)


def write_settings(bar, blocks):
    with open(os.path.join(bar.dir, "kovalt05.ini"), "wb") as f:
        f.write(("\r\n".join(["[LogON]"] + blocks + ["FTP=127.0.0.1", "FTPport=1"]) + "\r\n").encode("cp1250"))


def db_block(name, active, port):
    db = h.mariadb_info()
    mark = "" if active else ";"
    return [";" + name] + [mark + k for k in ("IP=" + db["HOST"], "User=" + db["USER"], "Password=" + db["PASSWORD"],
                                              "Database=" + db["DATABASE"], "SQLport=" + str(port))]


MODULES = [("Alfa", "První modul"), ("Beta", "Druhý modul"), ("Gama", "Třetí modul")]


def module_dir(ctx, modules=MODULES):
    bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
    shutil.copy2(ctx.args.argdump, os.path.join(bar.dir, "argdump.exe"))
    write_settings(bar, db_block("Test", True, h.mariadb_info()["PORT"]))
    text = "".join('[%02d]\r\nModulnazev=%s\r\nModulexe={path}argdump.exe" "tile %d\r\nModulpopis=%s\r\n'
                   % (j, name, j, popis) for j, (name, popis) in enumerate(modules, 1))
    with open(os.path.join(bar.dir, "moduly.ini"), "wb") as f:
        f.write(text.encode("cp1250"))
    return bar


def start(ctx, bus, bar, *args):
    env = dict(bus.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    err_path = os.path.join(ctx.artifacts, "access-bar-stderr-%03d.txt" % len(h.STARTED))
    with open(err_path, "wb") as err:
        p = h.spawn([bar.exe, *args], cwd=bar.dir, env=env, stderr=err)
    p.err_path = err_path
    wid = bar.window(p, 20)
    bus.note_children()
    return p, wid


def expect_controls(nodes, ready_shown, progress_shown, arrows=(False, False)):
    window = nodes[1] if len(nodes) > 1 else None
    assert window and window["depth"] == 1 and window["name"] == "Kovalt05", describe(nodes)
    assert window["role"] in ("window", "frame"), window
    expected = [("Zavřít", "push button", True), ("Minimalizovat", "push button", True),
                ("Posunout nahoru", "push button", arrows[0]), ("Posunout dolů", "push button", arrows[1]),
                ("Připraveno", "image", ready_shown), ("Kontrola aktualizací", "progress bar", progress_shown)]
    for name, role, shown in expected:
        n = named(nodes, name, role)
        assert n, "no %s \"%s\":\n%s" % (role, name, describe(nodes))
        assert ("showing" in n["states"]) == shown, n
        if role == "push button":
            assert "Press" in n["actions"], n


def journey_screen_reader_and_keys_in_module_mode(ctx):
    bus = AccessBus(ctx)
    try:
        bar = module_dir(ctx)
        original = open(os.path.join(bar.dir, "moduly.ini"), "rb").read()
        p, wid = start(ctx, bus, bar)
        reader = Reader(ctx, bus, p.pid)
        nodes = reader.wait("the ready indicator", lambda t: (n := named(t, "Připraveno")) and "showing" in n["states"])
        focus_window(ctx, wid)
        nodes = reader.wait("the first tile focused", lambda t: focused_name(t) == "Alfa")
        save(ctx, "access-module-mode.txt", nodes)
        expect_controls(nodes, ready_shown=True, progress_shown=False)
        tiles = tile_buttons(nodes)
        assert [(n["name"], n["description"]) for n in tiles] == MODULES, describe(nodes)
        for n in tiles:
            for state in ("enabled", "sensitive", "focusable", "showing", "visible"):
                assert state in n["states"], n
            assert "checked" not in n["states"], n
            assert "Press" in n["actions"], n

        # Keys only: the third tile takes the focus and starts its module.
        listener = Listener(reader)
        key(ctx, "Down", "Down")
        nodes = reader.wait("the third tile focused", lambda t: focused_name(t) == "Gama")
        save(ctx, "access-third-focused.txt", nodes)
        assert not os.path.exists(os.path.join(bar.dir, "argdump.out")), "a focus move started a module"
        key(ctx, "Return")
        out = os.path.join(bar.dir, "argdump.out")
        lines = h.wait_until("the third module", lambda: os.path.exists(out) and open(out).read().splitlines(), 10)
        assert lines[2:] == ["tile 3"], lines

        # The bar went down; the user brings it back and moves the module up.
        ctx.display.run("xdotool", "windowmap", "--sync", str(wid), check=False)
        focus_window(ctx, wid)
        assert open(os.path.join(bar.dir, "moduly.ini"), "rb").read() == original
        key(ctx, "ctrl+shift+Up")
        h.wait_until("moduly.ini rewritten", lambda: open(os.path.join(bar.dir, "moduly.ini"), "rb").read() != original,
                     10, 0.1)
        written = bar.read("moduly.ini")
        names = [l[len("Modulnazev="):] for l in written.splitlines() if l.startswith("Modulnazev=")]
        assert names == ["Alfa", "Gama", "Beta"], written
        for backup in ("moduly.ori", "moduly.old"):
            assert open(os.path.join(bar.dir, backup), "rb").read() == original, backup
        nodes = reader.wait("the moved tile focused",
                            lambda t: [n["name"] for n in tile_buttons(t)] == ["Alfa", "Gama", "Beta"]
                            and focused_name(t) == "Gama")
        assert [n["description"] for n in tile_buttons(nodes)] == ["První modul", "Třetí modul", "Druhý modul"]
        save(ctx, "access-after-move.txt", nodes)
        events = listener.stop()
        with open(os.path.join(ctx.artifacts, "access-events.txt"), "w", encoding="utf-8") as f:
            f.write("".join("%s %s %s \"%s\"\n" % (e["type"], e["detail1"], e["role"], e["name"]) for e in events))
        gained = [e["name"] for e in events if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]
        assert gained[:2] == ["Beta", "Gama"], events
        assert gained[-1] == "Gama", events
        renamed = [e["name"] for e in events if e["type"] == "object:property-change:accessible-name"]
        assert "Gama" in renamed and "Beta" in renamed, events
        assert p.poll() is None, "the bar ended"
        ctx.display.close_window(wid)
        assert p.wait(10) == 0
    finally:
        for q in h.STARTED:
            if q not in ctx.display.own() and q not in (bus.daemon, bus.launcher):
                h.stop(q)
        bus.stop()


def journey_screen_reader_and_keys_in_server_mode(ctx):
    bus = AccessBus(ctx)
    try:
        bar = module_dir(ctx)
        # Sorted: Lokální (the fixture server) first, Zavřený (a closed port, active) second.
        write_settings(bar, db_block("Lokální", False, h.mariadb_info()["PORT"]) +
                       db_block("Zavřený", True, h.closed_port()))
        p, wid = start(ctx, bus, bar, "/V")
        reader = Reader(ctx, bus, p.pid)
        reader.wait("the ready indicator", lambda t: (n := named(t, "Připraveno")) and "showing" in n["states"])
        focus_window(ctx, wid)
        nodes = reader.wait("the first tile focused", lambda t: focused_name(t) == "Lokální")
        save(ctx, "access-server-mode.txt", nodes)
        # The check has ended: its progress bar is hidden again.
        expect_controls(nodes, ready_shown=True, progress_shown=False)
        tiles = tile_buttons(nodes)
        db = h.mariadb_info()
        assert [(n["name"], n["description"]) for n in tiles] == [("Lokální", "IP=" + db["HOST"]),
                                                                    ("Zavřený", "IP=" + db["HOST"])], describe(nodes)
        assert ["checked" in n["states"] for n in tiles] == [False, True], describe(nodes)
        # Enter on the focused server activates it: module mode follows, its first tile focused.
        key(ctx, "Return")
        nodes = reader.wait("the module tiles", lambda t: [n["name"] for n in tile_buttons(t)] == [m[0] for m in MODULES]
                            and focused_name(t) == "Alfa")
        save(ctx, "access-after-server.txt", nodes)
        ini = bar.read("kovalt05.ini").split("\r\n")
        assert ini[1:3] == [";Lokální", "IP=" + db["HOST"]], ini
        ctx.display.close_window(wid)
        assert p.wait(10) == 0
    finally:
        for q in h.STARTED:
            if q not in ctx.display.own() and q not in (bus.daemon, bus.launcher):
                h.stop(q)
        bus.stop()


def journey_only_the_shown_window_of_tiles_is_exposed(ctx):
    bus = AccessBus(ctx)
    try:
        # 25 tiles on a 1080-pixel screen: 20 shown.
        modules = [("Modul %d" % j, "Popis %d" % j) for j in range(1, 26)]
        bar = module_dir(ctx, modules)
        p, wid = start(ctx, bus, bar)
        reader = Reader(ctx, bus, p.pid)
        focus_window(ctx, wid)

        def shown(t):
            return [n["name"] for n in tile_buttons(t) if "showing" in n["states"]]
        nodes = reader.wait("the first tile focused", lambda t: focused_name(t) == "Modul 1" and len(shown(t)) == 20)
        assert shown(nodes) == [m[0] for m in modules[:20]], describe(nodes)
        assert named(nodes, "Posunout dolů")["states"].count("showing") == 1, describe(nodes)
        # End walks the column down with the focus: tiles 6 to 25 show, the first five are gone.
        key(ctx, "End")
        nodes = reader.wait("the last tile focused", lambda t: focused_name(t) == "Modul 25")
        save(ctx, "access-scrolled.txt", nodes)
        assert shown(nodes) == [m[0] for m in modules[5:]], describe(nodes)
        assert "showing" in named(nodes, "Posunout nahoru")["states"], describe(nodes)
        assert "showing" not in named(nodes, "Posunout dolů")["states"], describe(nodes)
        # Home walks it back; the tiles are read top to bottom again.
        key(ctx, "Home")
        nodes = reader.wait("the first tile focused again", lambda t: focused_name(t) == "Modul 1")
        assert shown(nodes) == [m[0] for m in modules[:20]], describe(nodes)
        ctx.display.close_window(wid)
        assert p.wait(10) == 0
    finally:
        for q in h.STARTED:
            if q not in ctx.display.own() and q not in (bus.daemon, bus.launcher):
                h.stop(q)
        bus.stop()


JOURNEYS = [journey_screen_reader_and_keys_in_module_mode, journey_screen_reader_and_keys_in_server_mode,
            journey_only_the_shown_window_of_tiles_is_exposed]


if __name__ == "__main__":
    sys.exit(h.run(JOURNEYS, extra_args=["--argdump", "--atspi-python", "--bus-launcher"]))
