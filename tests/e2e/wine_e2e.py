#!/usr/bin/python3
"""Journeys of the Windows program (the dist folder of the mingw build) under Wine on Xvfb.

Usage: wine_e2e.py --exe <dist/kovalt05.exe> --artifacts <dir> --wine <wine64> --wineprefix <dir>
                   --prefix-script <tests/fixtures/wine/wineprefix.sh> --modules <dir of winmodule_*.exe>
                   --ftp-python <python with pyftpdlib> --ftp-server <ftpserver.py>
Env: KOVALT_MARIADB_INFO (the MariaDB fixture), WINEBOOT and WINESERVER (Wine's programs).

Each program directory is a copy of the whole dist folder, as a user unpacks it: no Wine setting
points at the build's libraries. The Wine prefix is made once and kept; its wineserver runs on the
journeys' display for this run only and is stopped at the end, also when a journey fails.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_e2e as h  # noqa: E402

PITCH = 47
TILE_TOP = 20
ICON_COLOURS = {"red": (200, 0, 0), "blue": (0, 0, 220), "yellow": (240, 200, 0)}


def win_path(path):
    """A Linux path as the Windows program sees it: drive Z:, backslashes."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


class WineContext(h.Context):
    fixture_name = None

    def wine_env(self):
        env = dict(self.display.env, WINEPREFIX=self.args.wineprefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="cs_CZ.UTF-8")
        for k in ("QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "WINEPATH"):
            env.pop(k, None)
        return env


def setup(ctx):
    a = ctx.args
    ctx.db = h.mariadb_info()
    ready = os.path.join(a.wineprefix, ".kovalt-ready")
    if not os.path.exists(ready):
        # Made without a display, as the test prefix is; the server of this run gets the display.
        subprocess.run(["bash", a.prefix_script, "setup", a.wineprefix], check=True, timeout=420)
        subprocess.run(["bash", a.prefix_script, "cleanup", a.wineprefix], check=True, timeout=120)
    ctx.display.start_compositor()
    ctx.display.start_window_manager()
    env = ctx.wine_env()
    server = os.environ.get("WINESERVER", "wineserver")
    subprocess.run([server, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=60)
    ctx.stop_wine = lambda: subprocess.run([server, "-k"], env=env, timeout=60, check=False)
    subprocess.run([os.environ.get("WINEBOOT", "wineboot")], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
    # As on Windows, .exe files are of the class exefile, whose icon is the program's own.
    subprocess.run([a.wine, "reg", "add", "HKCR\\.exe", "/ve", "/d", "exefile", "/f"], env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60, check=True)


class WineBar(h.Bar):
    """A program directory: the dist folder, a settings file and a module list."""

    def __init__(self, ctx, root, name="bar", update_check=False):
        self.ctx = ctx
        self.display = ctx.display
        self.dir = os.path.join(root, name)
        shutil.copytree(os.path.dirname(ctx.exe), self.dir)
        self.exe = os.path.join(self.dir, "kovalt05.exe")
        self.proc = None
        if not update_check:
            # The developer marker: no update check, whose error box would cover the tiles.
            with open(os.path.join(self.dir, "unit3.cpp"), "w") as f:
                f.write("// developer marker\n")

    def start(self, *args):
        err_path = os.path.join(h.ARTIFACTS, "wine-bar-stderr-%03d.txt" % len(h.STARTED))
        with open(err_path, "wb") as err:
            p = h.spawn([self.ctx.args.wine, self.exe, *args], cwd=self.dir, env=self.ctx.wine_env(), stderr=err)
        p.err_path = err_path
        if self.proc is None:
            self.proc = p
        return p

    def write(self, name, lines):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1250"))

    def settings(self, port=None, extra=()):
        db = self.ctx.db
        self.write("kovalt05.ini", ["[LogON]", ";Test", "IP=127.0.0.1", "User=" + db["USER"],
                                    "Password=" + db["PASSWORD"], "Database=" + db["DATABASE"],
                                    "SQLport=" + str(port or db["PORT"]), "FTP=127.0.0.1", "FTPport=1", *extra])


def crop_pixels(display, shot, x, y, w, hgt):
    raw = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, hgt, x, y), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, check=True, timeout=30).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def near(rgb, want, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def kill_bar(p):
    """Ends a bar that is still running (a wine process ends on SIGTERM like a Linux one)."""
    h.stop(p)


def module_bar(ctx, reachable=True):
    """Three modules, each a Windows program in a folder of its own with an icon of its own."""
    bar = WineBar(ctx, ctx.tmp())
    bar.settings(port=None if reachable else h.closed_port())
    lines = []
    for j, (colour, folder, args) in enumerate([("red", "Účto", ""), ("blue", "sklad", '" "druhý argument'),
                                                ("yellow", "mzdy a platy", '" "a b" "c')], start=1):
        os.makedirs(os.path.join(bar.dir, folder))
        shutil.copy2(os.path.join(ctx.args.modules, "winmodule_%s.exe" % colour),
                     os.path.join(bar.dir, folder, "modul%d.exe" % j))
        lines += ["[%02d]" % j, "Modulnazev=Modul %d" % j, "Modulexe={path}%s\\modul%d.exe%s" % (folder, j, args),
                  "Modulpopis=Popis %d" % j]
    bar.write("moduly.ini", lines)
    return bar


def ready_shown(ctx, wid, shot):
    x, y, _, hgt = ctx.display.geometry(wid)
    ctx.display.screenshot(shot)
    return ctx.display.pixel(shot, x + h.READY[0], y + hgt - 47 + h.READY[1]) != h.PANEL_COLOUR


def ready_window(ctx, bar, shot):
    """The window of the bar's first start once it shows the ready indicator; the last look at it
    is kept in shot."""
    wid = bar.window(timeout=60)
    h.wait_until("the ready indicator", lambda: ready_shown(ctx, wid, shot), 60, 0.5)
    return wid


def journey_modules_show_own_icons_and_start_in_own_folder(ctx):
    bar = module_bar(ctx)
    p = bar.start()
    shot = os.path.join(ctx.artifacts, "wine-modules.png")
    wid = ready_window(ctx, bar, shot)
    x, y, w, hgt = ctx.display.geometry(wid)

    def icon_counts(j):
        pixels = crop_pixels(ctx.display, shot, x, y + TILE_TOP + (j - 1) * PITCH, w, PITCH)
        return {c: sum(near(px, rgb) for px in pixels) for c, rgb in ICON_COLOURS.items()}

    # The column follows its first tile tile by tile: wait for the last tile's icon.
    h.wait_until("the third tile", lambda: ctx.display.screenshot(shot) or icon_counts(3)["yellow"] > 200, 30, 0.5)
    ctx.display.run("convert", shot, "-crop", "%dx%d+%d+%d" % (w + 40, hgt + 40, max(0, x - 20), max(0, y - 20)),
                    "+repage", "-scale", "300%", os.path.join(ctx.artifacts, "wine-modules-zoom.png"))
    assert (w, hgt) == (230, 3 * PITCH + 35), "bar size %dx%d" % (w, hgt)
    # Each tile shows its own program's icon: most of its icon's colour on that tile, none of the others'.
    for j, colour in enumerate(["red", "blue", "yellow"], start=1):
        counts = icon_counts(j)
        assert counts[colour] > 200 and all(n < 20 for c, n in counts.items() if c != colour), (j, counts)
    # A click on the caption of tile 2 (no readiness gate there) starts it in its folder, then minimises.
    out = os.path.join(bar.dir, "sklad", "modul2.out")
    ctx.display.click(x + 60, y + TILE_TOP + PITCH + 30)
    lines = h.wait_until("the module's record", lambda: os.path.exists(out) and open(out, encoding="utf-8")
                         .read().splitlines(), 45, 0.2)
    assert lines[0] == win_path(os.path.join(bar.dir, "sklad")), lines
    assert lines[1] == '"%s\\sklad\\modul2.exe" "druhý argument"' % win_path(bar.dir), lines
    h.wait_until("the bar minimised", lambda: ctx.display.iconic(wid), 10)
    assert p.poll() is None
    kill_bar(p)


def journey_unreachable_database_notice_enter_exit_zero(ctx):
    bar = module_bar(ctx, reachable=False)
    p = bar.start()
    notice = bar.window(timeout=60)
    time.sleep(1)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-db-down.png"))
    end = time.monotonic() + 20
    while p.poll() is None and time.monotonic() < end:
        ctx.display.run("xdotool", "windowactivate", "--sync", str(notice), check=False)
        ctx.display.run("xdotool", "key", "Return", check=False)
        time.sleep(0.5)
    assert p.wait(10) == 0, "exit code %s" % p.returncode


def active_window(display):
    out = display.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    try:
        return int(out.split("#")[1].split(",")[0].strip(), 16)
    except (IndexError, ValueError):
        return 0


def journey_second_start_activates_first_copy_elsewhere_runs(ctx):
    bar = module_bar(ctx)
    first = bar.start()
    wid = ready_window(ctx, bar, os.path.join(ctx.tmp(), "ready.png"))
    # A module started from a tile minimises the bar, so that coming to the front shows.
    x, y, _, _ = ctx.display.geometry(wid)
    ctx.display.click(x + 60, y + TILE_TOP + 30)
    h.wait_until("the bar minimised", lambda: ctx.display.iconic(wid), 10)
    second = bar.start()
    assert second.wait(60) == 0, "exit code of the second start %s" % second.returncode
    try:
        # Wine may give one Windows window two X windows of the same name: either may be the active one.
        h.wait_until("the first bar in front", lambda: not ctx.display.iconic(wid) and
                     active_window(ctx.display) in ctx.display.windows(first.pid), 20, 0.2)
    except AssertionError:
        ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-second-start.png"))
        raise AssertionError("first bar: iconic %s, active window %#x, bar %#x" % (
            ctx.display.iconic(wid), active_window(ctx.display), wid)) from None
    assert first.poll() is None, "the first instance ended"
    assert ctx.display.windows(second.pid) == [], "the second start showed a window"
    mine = set(ctx.display.windows(first.pid))
    assert set(ctx.display.windows()) == mine, "a window of another process: %s" % ctx.display.windows()
    # The same program in another folder is another program file: it runs beside the first.
    other = WineBar(ctx, ctx.tmp(), "other")
    other.settings()
    beside = other.start()
    other.window(timeout=60)
    assert beside.poll() is None and first.poll() is None
    h.wait_until("the second bar", lambda: set(ctx.display.windows()) - mine, 15, 0.2)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-two-bars.png"))
    kill_bar(beside)
    kill_bar(first)


VERSION = "Kovalt05 update\r\nsetupkovalt05.exe\t5.0.12\t2026-03-14 09:26:54\r\n"
OLD_BUILD = time.mktime((2020, 1, 2, 3, 4, 6, 0, 0, -1))


def journey_update_hands_over_to_installer_in_windows_form(ctx):
    root = ctx.tmp()
    updates = os.path.join(root, "ftp", "trenix", "kovalt05")
    os.makedirs(updates)
    with open(os.path.join(updates, "setupkovalt05.ver"), "w", newline="") as f:
        f.write(VERSION)
    shutil.copy2(os.path.join(ctx.args.modules, "winmodule_red.exe"), os.path.join(updates, "setupkovalt05.exe"))
    server = h.spawn([ctx.args.ftp_python, ctx.args.ftp_server, "--root", os.path.join(root, "ftp"), "--user",
                      "kovalt", "--password", "heslo", "--log", os.path.join(root, "ftp.log")],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = server.stdout.readline().strip()
    assert port.isdigit(), "the FTP server gave no port"
    bar = WineBar(ctx, root, "program", update_check=True)
    os.utime(bar.exe, (OLD_BUILD, OLD_BUILD))
    bar.write("kovalt05.ini", ["[LogON]", ";Hlavni", "IP=127.0.0.1", "User=u", "Password=p", "Database=kovalt",
                               "SQLport=3306", "FTP=127.0.0.1", "FTPuser=kovalt", "FTPpassword=heslo",
                               "FTPport=%s" % port.decode(), "FTPdir=trenix/kovalt05"])
    p = bar.start("/V")
    wid = bar.window(timeout=60)
    box = h.wait_until("the information box", lambda: ([w for w in ctx.display.windows(p.pid) if w != wid] or
                                                       [None])[0], 60, 0.3)
    time.sleep(0.5)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-update-box.png"))
    record = os.path.join(bar.dir, "setupkovalt05.out")
    assert not os.path.exists(record), "the installer started before the message was closed"
    ctx.display.run("xdotool", "windowactivate", "--sync", str(box), check=False)
    ctx.display.run("xdotool", "key", "Return")
    assert p.wait(30) == 0, "exit code after the hand-off %s" % p.returncode
    lines = h.wait_until("the installer's record", lambda: os.path.exists(record) and
                         open(record, encoding="utf-8").read().splitlines(), 30, 0.2)
    # The program directory in Windows form, in double quotes, with its trailing backslash.
    assert lines[1] == 'setupkovalt05.exe /DIR="%s\\"' % win_path(bar.dir), lines
    with open(os.path.join(bar.dir, "updlog", "kovalt05.log"), "rb") as f:
        log = f.read().decode("cp1250")
    # No FTPkey: the line says that no signature vouched for the installer.
    assert log.endswith(" - NOVÁ VERZE programu (instalátor nebyl podepsán)\r\n") and log.count("\r\n") == 1, log
    with open(os.path.join(bar.dir, "kovalt05.ini"), "rb") as f:
        assert b"AlphaBlendValue" not in f.read(), "the close sequence ran"


def server_block(name, active, port, db):
    mark = "" if active else ";"
    return [";" + name] + [mark + k for k in ("IP=127.0.0.1", "User=" + db["USER"], "Password=" + db["PASSWORD"],
                                              "Database=" + db["DATABASE"], "SQLport=" + str(port))]


def journey_server_mode_double_click_activates_and_modules_follow(ctx):
    db = ctx.db
    bar = module_bar(ctx)
    # Sorted by name: tile 1 the fixture's server (inactive at the start), tile 2 a closed port (active).
    reachable = server_block("Lokální", False, db["PORT"], db)
    closed = server_block("Zavřený", True, h.closed_port(), db)
    update_part = ["FTP=127.0.0.1", "FTPport=1"]
    bar.write("kovalt05.ini", ["[LogON]"] + reachable + closed + update_part)
    p = bar.start("/V")
    wid = ready_window(ctx, bar, os.path.join(ctx.artifacts, "wine-servers.png"))
    x, y, w, hgt = ctx.display.geometry(wid)
    assert (w, hgt) == (280, 2 * PITCH + 35), "server column %dx%d" % (w, hgt)
    point = (x + 150, y + TILE_TOP + 30)
    for _ in range(3):  # two clicks of a loaded machine may come further apart than a double click
        ctx.display.run("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]), "click", "--repeat", "2",
                        "--delay", "80", "1")
        try:
            h.wait_until("the module column", lambda: ctx.display.geometry(wid)[2] != 280, 15, 0.2)
            break
        except AssertionError:
            continue
    else:
        ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-servers-no-switch.png"))
        raise AssertionError("no module column after double clicks")
    # The file as the Linux bar writes it: the chosen block active, the other commented, the rest
    # as it was, CR LF, code page 1250.
    with open(os.path.join(bar.dir, "kovalt05.ini"), "rb") as f:
        written = f.read()
    expected = ["[LogON]"] + [";Lokální"] + [l.lstrip(";") for l in reachable[1:]] + \
        [";Zavřený"] + [";" + l for l in closed[1:]] + update_part
    assert written == ("\r\n".join(expected) + "\r\n").encode("cp1250"), written
    time.sleep(1)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-servers-then-modules.png"))
    assert p.poll() is None
    kill_bar(p)


def journey_title_drag_snaps_left_fade_and_next_start_restores(ctx):
    bar = module_bar(ctx)
    p = bar.start()
    wid = ready_window(ctx, bar, os.path.join(ctx.tmp(), "ready.png"))
    x, y, w, hgt = ctx.display.geometry(wid)
    h.drag_with_window_manager(ctx.display, wid, (x + h.TITLE[0], y + h.TITLE[1]), (12, 300))
    # Left 12 is near the edge: when the move ends the bar snaps to 0.
    try:
        h.wait_until("the bar to snap to the left edge", lambda: ctx.display.geometry(wid)[:2] == (0, 300), 15, 0.2)
    except AssertionError:
        ctx.display.screenshot(os.path.join(ctx.artifacts, "wine-drag.png"))
        raise AssertionError("after the drag the bar is at %s, was at %d,%d" % (ctx.display.geometry(wid), x, y)) \
            from None
    # The wheel over the title fades the whole window.
    ctx.display.run("xdotool", "mousemove", "--sync", str(h.TITLE[0]), str(300 + h.TITLE[1]),
                    "click", "--repeat", "14", "--delay", "60", h.WHEEL_TOWARD_USER)
    time.sleep(1.5)
    faded = os.path.join(ctx.artifacts, "wine-faded.png")
    ctx.display.screenshot(faded)
    ctx.display.run("convert", faded, "-crop", "%dx%d+0+280" % (w + 60, hgt + 40), "+repage", "-scale", "300%",
                    os.path.join(ctx.artifacts, "wine-faded-zoom.png"))
    # Wine fades the window in its own way (no opacity property on the X window we find): look at it.
    body = ctx.display.pixel(faded, h.BODY[0], 300 + h.BODY[1])
    assert body != h.PANEL_COLOUR and abs(body[1] - 255 * 185 // 255) < 60, "the faded bar shows %s" % (body,)
    ctx.display.click(h.CLOSE[0], 300 + h.CLOSE[1])
    assert p.wait(30) == 0, "exit code after the close picture %s" % p.returncode
    saved = h.placement_keys(bar)
    assert saved.get("NormPos(1920x1080)") == "0,300,%d,%d" % (w, 300 + hgt), saved
    assert saved.get("AlphaBlendValue") == "185", saved
    again = bar.start()
    wid = bar.window(again, timeout=60)
    h.wait_until("the stored place", lambda: ctx.display.geometry(wid)[:2] == (0, 300), 30, 0.2)
    again_shot = os.path.join(ctx.artifacts, "wine-faded-again.png")
    # The same fade as before the close; a loaded machine may catch the compositor mid-frame, so a
    # channel may differ by a few levels and the wait is long.
    h.wait_until("the stored opacity", lambda: ctx.display.screenshot(again_shot) or
                 all(abs(a - b) <= 4 for a, b in zip(ctx.display.pixel(again_shot, h.BODY[0], 300 + h.BODY[1]), body)),
                 30, 0.3)
    kill_bar(again)


SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"


def reg(ctx, *args):
    return subprocess.run([ctx.args.wine, "reg", *args], env=ctx.wine_env(), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60, check=True).stdout.decode("utf-8", "replace")


def journey_profile_folders_nowhere_modules_keep_icons(ctx):
    """A profile whose Desktop folder lies on a drive that does not exist: the shell gives no icon
    for any file, and yet every module whose program exists shows an icon and can be started."""
    old = [line.split(None, 2) for line in reg(ctx, "query", SHELL_FOLDERS, "/v", "Desktop").splitlines()
           if line.strip().startswith("Desktop")][0]
    reg(ctx, "add", SHELL_FOLDERS, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d", "Q:\\nowhere\\Desktop", "/f")
    try:
        bar = module_bar(ctx)
        p = bar.start()
        shot = os.path.join(ctx.artifacts, "wine-profile-nowhere.png")
        wid = ready_window(ctx, bar, shot)
        x, y, w, hgt = ctx.display.geometry(wid)

        def drawn(j):
            """Pixels of tile j's icon square that the tile's gradient, green to white, does not have:
            red, blue, yellow or dark ones, as an icon of its own or the generic program icon has."""
            pixels = crop_pixels(ctx.display, shot, x + w - 42, y + TILE_TOP + (j - 1) * PITCH + 5, 32, 32)
            return sum(1 for r, g, b in pixels if r > g + 60 or b > g + 60 or max(r, g, b) < 100 or b < min(r, g) - 100)

        h.wait_until("the third tile", lambda: ctx.display.screenshot(shot) or drawn(3) > 100, 30, 0.5)
        ctx.display.run("convert", shot, "-crop", "%dx%d+%d+%d" % (w + 40, hgt + 40, max(0, x - 20), max(0, y - 20)),
                        "+repage", "-scale", "300%", os.path.join(ctx.artifacts, "wine-profile-nowhere-zoom.png"))
        # The column of three launchable modules, as with a sound profile: not 70 pixels wide.
        assert (w, hgt) == (230, 3 * PITCH + 35), "bar size %dx%d" % (w, hgt)
        assert all(drawn(j) > 100 for j in (1, 2, 3)), [drawn(j) for j in (1, 2, 3)]
        out = os.path.join(bar.dir, "sklad", "modul2.out")
        ctx.display.click(x + 60, y + TILE_TOP + PITCH + 30)
        h.wait_until("the module's record", lambda: os.path.exists(out), 45, 0.2)
        kill_bar(p)
    finally:
        reg(ctx, "add", SHELL_FOLDERS, "/v", "Desktop", "/t", old[1], "/d", old[2], "/f")


def restart_wine(ctx):
    """A new wineserver for the prefix: Wine reads the screen's DPI (LogPixels) when it starts."""
    env = ctx.wine_env()
    server = os.environ.get("WINESERVER", "wineserver")
    subprocess.run([server, "-k"], env=env, timeout=60, check=False)
    subprocess.run([server, "-w"], env=env, timeout=60, check=False)
    subprocess.run([server, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    subprocess.run([os.environ.get("WINEBOOT", "wineboot")], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)


def journey_200_percent_whole_bar_scaled_and_drawn_for_its_pixels(ctx):
    """At 192 dpi the bar is the bar of 96 dpi at twice the size, icons taken at 64 pixels."""
    desktop = "HKCU\\Control Panel\\Desktop"
    reg(ctx, "add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
    try:
        restart_wine(ctx)
        bar = module_bar(ctx)
        p = bar.start()
        shot = os.path.join(ctx.artifacts, "wine-200-percent.png")
        wid = bar.window(timeout=60)
        x, y, w, hgt = ctx.display.geometry(wid)
        # Not a 230-pixel column with text twice as high: the whole layout, twice.
        assert (w, hgt) == (2 * 230, 2 * (3 * PITCH + 35)), "bar size %dx%d" % (w, hgt)

        def icon(j, colour):
            pixels = crop_pixels(ctx.display, shot, x + w - 84, y + 2 * (TILE_TOP + (j - 1) * PITCH + 5), 64, 64)
            return sum(near(px, ICON_COLOURS[colour]) for px in pixels)

        # The column follows its first tile tile by tile: wait for every tile's icon to fill its square.
        try:
            h.wait_until("the icons", lambda: ctx.display.screenshot(shot) or
                         all(icon(j, c) > 4 * 200 for j, c in enumerate(["red", "blue", "yellow"], start=1)), 60, 0.5)
        finally:
            ctx.display.run("convert", shot, "-crop", "%dx%d+%d+%d" % (w + 40, hgt + 40, max(0, x - 20),
                            max(0, y - 20)), "+repage", os.path.join(ctx.artifacts, "wine-200-percent-zoom.png"))
        kill_bar(p)
    finally:
        reg(ctx, "add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f")
        restart_wine(ctx)


JOURNEYS = [
    journey_modules_show_own_icons_and_start_in_own_folder,
    journey_unreachable_database_notice_enter_exit_zero,
    journey_second_start_activates_first_copy_elsewhere_runs,
    journey_update_hands_over_to_installer_in_windows_form,
    journey_server_mode_double_click_activates_and_modules_follow,
    journey_title_drag_snaps_left_fade_and_next_start_restores,
    journey_profile_folders_nowhere_modules_keep_icons,
    journey_200_percent_whole_bar_scaled_and_drawn_for_its_pixels,
]


def main():
    def run_setup(ctx):
        setup(ctx)

    try:
        return h.run(JOURNEYS, WineContext, extra_args=["--wine", "--wineprefix", "--prefix-script", "--modules",
                                                         "--ftp-python", "--ftp-server"], setup=run_setup)
    finally:
        env = dict(os.environ, WINEPREFIX=sys.argv[sys.argv.index("--wineprefix") + 1])
        subprocess.run([os.environ.get("WINESERVER", "wineserver"), "-k"], env=env, timeout=60, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
