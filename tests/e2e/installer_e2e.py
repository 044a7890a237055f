#!/usr/bin/python3
"""Journeys of the installer setupkovalt05.exe under Wine on Xvfb: the first install, the update
round trip (publish, check, hand-off, install, the bar again), the faults and the uninstall.

Usage: installer_e2e.py --exe <dist/kovalt05.exe> --installer <setupkovalt05.exe> --dist-v2 <dir>
                        --installer-v2 <file> --holdfile <holdfile.exe> --artifacts <dir> --wine <wine64>
                        --wineprefix <dir> --prefix-script <wineprefix.sh> --modules <dir of winmodule_*.exe>
                        --ftp-python <python with pyftpdlib> --ftp-server <ftpserver.py>
Env: KOVALT_MARIADB_INFO, WINEBOOT, WINESERVER, LOCPATH (as wine_e2e.py).

The journeys share one Wine prefix, made afresh for each run (so Apps & features starts empty);
each journey installs into a program folder of its own.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_e2e as h  # noqa: E402
import wine_e2e as w  # noqa: E402

UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovalt05"


class InstallerContext(w.WineContext):
    pass


def setup(ctx):
    # A fresh prefix: no entry of an earlier run in Apps & features.
    prefix = ctx.args.wineprefix
    if os.path.exists(prefix):
        subprocess.run([os.environ.get("WINESERVER", "wineserver"), "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       timeout=60, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix)
    start = time.monotonic()
    w.setup(ctx)
    h.log("fresh Wine prefix ready in %.1f s" % (time.monotonic() - start))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wine(ctx, *args, timeout=120, env=None):
    """Runs a Windows program to its end: (exit code, standard output, standard error)."""
    r = subprocess.run([ctx.args.wine, *args], env=env or ctx.wine_env(), capture_output=True, timeout=timeout,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def dir_arg(path):
    """/DIR= exactly as the bar passes it: quoted, the trailing backslash before the closing quote."""
    return '/DIR="%s\\"' % w.win_path(path)


def uninstall_entry(ctx):
    """The Apps & features entry's values, from either hive; None without one."""
    for hive in ("HKCU", "HKLM"):
        code, out, _ = wine(ctx, "reg", "query", hive + "\\" + UNINSTALL_KEY, timeout=60)
        if code == 0 and "DisplayName" in out:
            values = {}
            for line in out.splitlines():
                parts = line.strip().split(None, 2)
                if len(parts) == 3 and parts[1].startswith("REG_"):
                    values[parts[0]] = parts[2]
            return values
    return None


def site(ctx, folder, reachable=True):
    """A site's program folder before the first install: kovalt05.ini, moduly.ini and three module
    programs of their own, no program of the bar."""
    os.makedirs(folder)
    bar = w.WineBar.__new__(w.WineBar)
    bar.ctx, bar.display, bar.dir, bar.proc = ctx, ctx.display, folder, None
    bar.exe = os.path.join(folder, "kovalt05.exe")
    bar.settings(port=None if reachable else h.closed_port())
    lines = []
    for j, colour in enumerate(["red", "blue", "yellow"], start=1):
        os.makedirs(os.path.join(folder, "modul%d" % j))
        shutil.copy2(os.path.join(ctx.args.modules, "winmodule_%s.exe" % colour),
                     os.path.join(folder, "modul%d" % j, "modul%d.exe" % j))
        lines += ["[%02d]" % j, "Modulnazev=Modul %d" % j, "Modulexe={path}modul%d\\modul%d.exe" % (j, j),
                  "Modulpopis=Popis %d" % j]
    bar.write("moduly.ini", lines)
    return bar


def site_files(folder):
    """What the installer must never change: the settings, the module list, the modules, the log."""
    out = {}
    for name in ("kovalt05.ini", "moduly.ini", "modul1/modul1.exe", "modul2/modul2.exe", "modul3/modul3.exe"):
        out[name] = read(os.path.join(folder, name))
    return out


def dist_files(dist):
    out = []
    for root, _, files in os.walk(dist):
        for f in files:
            out.append(os.path.relpath(os.path.join(root, f), dist))
    return sorted(out)


def run_line(ctx, line, env=None):
    """Starts the command line exactly as written, as the bar starts the installer (Wine would quote
    and escape an argument list on its own); the process ends with the started program's code."""
    return h.spawn([ctx.args.wine, os.path.join(os.path.dirname(ctx.args.holdfile), "runline.exe")],
                   env=dict(env or ctx.wine_env(), KOVALT_RUNLINE=line))


def install_silent(ctx, installer, folder, env=None):
    start = time.monotonic()
    p = run_line(ctx, '"%s" /S %s' % (w.win_path(installer), dir_arg(folder)), env=env)
    code = p.wait(180)
    return code, time.monotonic() - start


def version_resource(path):
    """FileVersion of a program's version information (UTF-16 text after its key)."""
    data = read(path)
    key = "FileVersion".encode("utf-16-le") + b"\0\0"
    at = data.find(key)
    assert at >= 0, "no FileVersion in %s" % path
    at += len(key)
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = data.find(b"\0\0", at)
    while (end - at) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16-le")


def process_image(pid):
    """The Windows program a Wine process runs, from its command line."""
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return f.read().split(b"\0")[0].decode("utf-8", "replace")


def bar_windows_of(ctx, folder):
    """The bar windows whose process runs folder's kovalt05.exe (whoever started it)."""
    want = (w.win_path(folder) + "\\kovalt05.exe").lower()
    found = []
    for wid in ctx.display.windows():
        pid = int(ctx.display.run("xdotool", "getwindowpid", str(wid), check=False).strip() or 0)
        if pid and process_image(pid).lower() == want:
            found.append((wid, pid))
    return found


def ready_picture(ctx, wid, shot):
    """True when the bar's bottom strip shows the ready picture: its white inside, which the plain
    panel and the hidden picture lack."""
    x, y, width, hgt = ctx.display.geometry(wid)
    ctx.display.screenshot(shot)
    pixels = w.crop_pixels(ctx.display, shot, x, y + hgt - 30, width, 30)
    return sum(w.near(px, (255, 255, 255), 10) for px in pixels) > 100


def wait_ready(ctx, bar, p, shot):
    wid = bar.window(p, timeout=60)
    h.wait_until("the ready indicator", lambda: ready_picture(ctx, wid, shot), 60, 0.5)
    return wid


def journey_first_install_silent_keeps_site_files_and_bar_starts(ctx):
    folder = os.path.join(ctx.tmp(), "Kovalt05")
    bar = site(ctx, folder)
    before = site_files(folder)
    code, seconds = install_silent(ctx, ctx.args.installer, folder)
    h.log("installer %s: %d bytes; silent first install under Wine: %.1f s" % (
        os.path.basename(ctx.args.installer), os.path.getsize(ctx.args.installer), seconds))
    assert code == 0, "exit code of the silent install %s" % code
    dist = os.path.dirname(ctx.exe)
    for name in dist_files(dist):
        assert read(os.path.join(folder, name)) == read(os.path.join(dist, name)), name
    assert site_files(folder) == before, "a site file changed"
    # The installed program carries the release as its date: what kovalt05-admin publish announces.
    release = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(int(os.path.getmtime(ctx.exe)) // 2 * 2))
    installed = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(os.path.getmtime(bar.exe)))
    assert installed == release, (installed, release)
    with open(os.path.join(folder, "updlog", "kovalt05.log"), "rb") as f:
        log = f.read().decode("cp1250")
    assert re.fullmatch(r"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d - INSTALACE %s: v pořádku\r\n" % re.escape(release), log), log
    assert not [n for n in os.listdir(folder) if n.startswith(".kovalt05")], os.listdir(folder)
    entry = uninstall_entry(ctx)
    assert entry and entry.get("InstallLocation") == w.win_path(folder), entry
    # A silent first install starts no bar; the bar then starts from there with its tiles.
    assert bar_windows_of(ctx, folder) == [], "the silent install started the bar"
    with open(os.path.join(folder, "unit3.cpp"), "w") as f:
        f.write("// developer marker: no update check\n")
    p = bar.start()
    shot = os.path.join(ctx.artifacts, "installer-first-install-bar.png")
    wid = wait_ready(ctx, bar, p, shot)
    assert ctx.display.geometry(wid)[3] == 3 * w.PITCH + 35, "three tiles"
    # An install while that bar runs waits for it to end (here two seconds later), then installs.
    again = run_line(ctx, '"%s" /S %s' % (w.win_path(ctx.args.installer), dir_arg(folder)))
    time.sleep(2.5)
    assert again.poll() is None, "the installer did not wait for the running bar (exit code %s)" % again.poll()
    w.kill_bar(p)
    assert again.wait(60) == 0, "exit code after the bar ended %s" % again.returncode
    assert bar_windows_of(ctx, folder) == [], "the silent install started the bar"
    os.remove(os.path.join(folder, "unit3.cpp"))
    assert site_files(folder) == before, "a site file changed"
    with open(os.path.join(folder, "updlog", "kovalt05.log"), "rb") as f:
        assert f.read().decode("cp1250").count(" - INSTALACE %s: v pořádku\r\n" % release) == 2


def journey_interactive_start_shows_directory_page(ctx):
    p = h.spawn([ctx.args.wine, ctx.args.installer], env=ctx.wine_env())
    # The installer's window: its title names the product.
    wid = h.wait_until("the installer's window", lambda: [int(x) for x in ctx.display.run(
        "xdotool", "search", "--onlyvisible", "--name", "Kovalt05", check=False).split()], 60, 0.3)[0]
    time.sleep(1.5)
    shot = os.path.join(ctx.artifacts, "installer-directory-page.png")
    ctx.display.screenshot(shot)
    assert p.poll() is None
    h.stop(p)
    del wid


def publish(ctx, admin, program, installer, out, key=None):
    args = [admin, "publish", "--program", w.win_path(program), "--installer", w.win_path(installer),
            "--out", w.win_path(out)]
    if key:
        args += ["--key", w.win_path(key)]
    code, stdout, stderr = wine(ctx, *args, timeout=120)
    assert code == 0, "publish: %s %s" % (code, stderr)
    return stdout


def journey_round_trip_publish_check_install_v2_restart(ctx):
    root = ctx.tmp()
    folder = os.path.join(root, "program")
    bar = site(ctx, folder)
    code, _ = install_silent(ctx, ctx.args.installer, folder)
    assert code == 0, "v1 install: %s" % code
    v1 = version_resource(bar.exe)
    before = site_files(folder)

    # The publisher: a key, then publish v2 into the FTP fixture's folder, signed.
    admin = os.path.join(os.path.dirname(ctx.exe), "kovalt05-admin.exe")
    updates = os.path.join(root, "ftp", "trenix", "kovalt05")
    os.makedirs(updates)
    key = os.path.join(root, "vydavatel.key")
    code, out, err = wine(ctx, admin, "keygen", w.win_path(key))
    assert code == 0 and out.startswith("FTPkey="), (code, out, err)
    ftp_key = out.strip()
    program_v2 = os.path.join(ctx.args.dist_v2, "kovalt05.exe")
    printed = publish(ctx, admin, program_v2, ctx.args.installer_v2, updates, key)
    h.log("publish printed:\n" + printed.strip())
    release_v2 = printed.split("\t")[1]
    server = h.spawn([ctx.args.ftp_python, ctx.args.ftp_server, "--root", os.path.join(root, "ftp"), "--user",
                      "kovalt", "--password", "heslo", "--log", os.path.join(root, "ftp.log")],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = server.stdout.readline().strip().decode()
    assert port.isdigit(), "the FTP server gave no port"
    db = ctx.db
    settings = ["[LogON]", ";Test", "IP=127.0.0.1", "User=" + db["USER"], "Password=" + db["PASSWORD"],
                "Database=" + db["DATABASE"], "SQLport=" + str(db["PORT"]), "FTP=127.0.0.1", "FTPuser=kovalt",
                "FTPpassword=heslo", "FTPport=" + port, "FTPdir=trenix/kovalt05", ftp_key]
    bar.write("kovalt05.ini", settings)
    modules_before = read(os.path.join(folder, "moduly.ini"))

    # v1 runs, checks, tells the user, hands off and ends.
    p = bar.start()
    wid = bar.window(p, timeout=60)
    box = h.wait_until("the update message", lambda: ([x for x in ctx.display.windows(p.pid) if x != wid] or
                                                      [None])[0], 90, 0.3)
    time.sleep(0.5)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "installer-round-trip-message.png"))
    ctx.display.run("xdotool", "windowactivate", "--sync", str(box), check=False)
    ctx.display.run("xdotool", "key", "Return")
    # The installer's progress page while it works (it closes by itself when done).
    progress = os.path.join(ctx.artifacts, "installer-progress-page.png")
    end = time.monotonic() + 60
    shown = False
    while time.monotonic() < end and not shown:
        if ctx.display.run("xdotool", "search", "--onlyvisible", "--name", "Kovalt05 .*", check=False).strip():
            time.sleep(0.2)
            ctx.display.screenshot(progress)
            shown = True
        elif bar_windows_of(ctx, folder) and p.poll() is not None:
            break
        time.sleep(0.1)
    assert p.wait(60) == 0, "v1 after the hand-off: exit code %s" % p.returncode
    # The bar itself keeps its placement in kovalt05.ini when it ends (section [TForm3]); from
    # here on only the installer and v2 run.
    before = site_files(folder)
    assert before["moduly.ini"] == modules_before
    # The installer starts the bar again: v2, from the program folder.
    found = h.wait_until("the bar started again", lambda: bar_windows_of(ctx, folder), 120, 0.5)
    pid2 = found[0][1]
    try:
        assert version_resource(bar.exe) == "1.99" != v1, (v1, version_resource(bar.exe))
        installed = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(os.path.getmtime(bar.exe)))
        assert installed == release_v2, (installed, release_v2)
        # v2's own check: the same version on both sides, so nothing newer, and the bar becomes ready.
        expected = ["Verze programu: " + release_v2, "Verze internet: " + release_v2]
        h.wait_until("v2's check", lambda: os.path.exists(os.path.join(folder, "verze.log")) and read(
            os.path.join(folder, "verze.log")).decode("cp1250").splitlines() == expected, 90, 0.5)
        # Its session with the update server ended without fetching the installer: outcome N, no
        # message; the bar is then ready (the progress bar gone).
        ftp_log = os.path.join(root, "ftp.log")
        h.wait_until("v2's update session to end", lambda: read(ftp_log).count(b"DISCONNECT") >= 2, 60, 0.3)
        commands = read(ftp_log).decode("utf-8").splitlines()
        assert commands.count("RETR setupkovalt05.exe") == 1 and commands.count("RETR setupkovalt05.ver") == 2, \
            commands
        wid2 = h.wait_until("v2's window", lambda: (ctx.display.windows(pid2) or [None])[0], 30)
        shot = os.path.join(ctx.artifacts, "installer-round-trip-v2.png")
        h.wait_until("v2 ready", lambda: ready_picture(ctx, wid2, shot), 60, 0.5)
        assert not [x for x in ctx.display.windows(pid2) if ctx.display.geometry(x)[2] > 300], "a message box"
        assert site_files(folder) == before, "a site file changed"
        with open(os.path.join(folder, "updlog", "kovalt05.log"), "rb") as f:
            log = f.read().decode("cp1250").splitlines()
        h.log("round trip: v1 %s -> v2 %s (release %s); update log:\n  %s" % (
            v1, version_resource(bar.exe), release_v2, "\n  ".join(log)))
        assert len(log) == 3 and log[1].endswith(" - NOVÁ VERZE programu") and \
            log[2].endswith(" - INSTALACE %s: v pořádku" % release_v2), log
    finally:
        os.kill(pid2, signal.SIGTERM)
    h.stop(server)


def journey_held_dll_stops_cleanly_and_v1_still_works(ctx):
    folder = os.path.join(ctx.tmp(), "program")
    bar = site(ctx, folder)
    code, _ = install_silent(ctx, ctx.args.installer, folder)
    assert code == 0
    v1_files = {n: read(os.path.join(folder, n)) for n in dist_files(os.path.dirname(ctx.exe))}
    held = [n for n in v1_files if n.lower().startswith("qt6core")][0]
    mark = os.path.join(folder, "held.mark")
    holder = h.spawn([ctx.args.wine, ctx.args.holdfile, w.win_path(os.path.join(folder, held)), "120",
                      w.win_path(mark)], env=ctx.wine_env())
    h.wait_until("the DLL held", lambda: os.path.exists(mark), 60, 0.2)
    env = dict(ctx.wine_env(), KOVALT_SETUP_WAIT_SECONDS="4")
    # Silent: a non-zero exit code.
    code, _ = install_silent(ctx, ctx.args.installer_v2, folder, env=env)
    assert code not in (0, None), "exit code of the silent install with a held DLL: %s" % code
    # Interactive hand-off: the message waits for the user.
    p = run_line(ctx, '"%s" %s' % (w.win_path(ctx.args.installer_v2), dir_arg(folder)), env=env)
    log_path = os.path.join(folder, "updlog", "kovalt05.log")
    try:
        h.wait_until("the installer's log line", lambda: read(log_path).count(b"\r\n") == 3, 90, 0.3)
    except AssertionError:
        ctx.display.screenshot(os.path.join(ctx.artifacts, "installer-held-dll-no-message.png"))
        raise AssertionError("update log %r, folder %s" % (read(log_path), sorted(os.listdir(folder)))) from None
    time.sleep(1.5)
    ctx.display.screenshot(os.path.join(ctx.artifacts, "installer-held-dll-message.png"))
    assert p.poll() is None, "the installer ended without waiting for the user"
    # Enter on the message (it has the focus), then on the page's close button, until it ends.
    end = time.monotonic() + 30
    while p.poll() is None and time.monotonic() < end:
        ctx.display.run("xdotool", "key", "Return", check=False)
        time.sleep(0.7)
    assert p.wait(30) not in (0, None), "exit code %s" % p.returncode
    h.stop(holder)
    for name, data in v1_files.items():
        assert read(os.path.join(folder, name)) == data, "%s is no longer v1's" % name
    assert not [n for n in os.listdir(folder) if n.startswith(".kovalt05")], os.listdir(folder)
    with open(os.path.join(folder, "updlog", "kovalt05.log"), "rb") as f:
        log = f.read().decode("cp1250").splitlines()
    assert len(log) == 3 and all("používán jiným programem" in line for line in log[1:]), log
    os.remove(mark)
    check_v1_works(ctx, bar, "installer-held-dll-v1.png")


def check_v1_works(ctx, bar, shot_name):
    with open(os.path.join(bar.dir, "unit3.cpp"), "w") as f:
        f.write("// developer marker: no update check\n")
    p = bar.start()
    wid = wait_ready(ctx, bar, p, os.path.join(ctx.artifacts, shot_name))
    assert version_resource(bar.exe) != "1.99"
    assert ctx.display.geometry(wid)[3] == 3 * w.PITCH + 35, "three tiles"
    w.kill_bar(p)
    os.remove(os.path.join(bar.dir, "unit3.cpp"))


def journey_killed_installer_leaves_v1_working(ctx):
    folder = os.path.join(ctx.tmp(), "program")
    bar = site(ctx, folder)
    code, _ = install_silent(ctx, ctx.args.installer, folder)
    assert code == 0
    v1_files = {n: read(os.path.join(folder, n)) for n in dist_files(os.path.dirname(ctx.exe))}
    # Started straight (so the kill reaches the installer itself), /DIR= without quotes.
    p = h.spawn([ctx.args.wine, ctx.args.installer_v2, "/S", "/DIR=" + w.win_path(folder)], env=ctx.wine_env())
    stage = os.path.join(folder, ".kovalt05-new")
    h.wait_until("the unpacking", lambda: os.path.isdir(stage) and os.listdir(stage), 60, 0.01)
    p.send_signal(signal.SIGKILL)
    p.wait(10)
    time.sleep(1)
    for name, data in v1_files.items():
        assert read(os.path.join(folder, name)) == data, "%s is no longer v1's" % name
    check_v1_works(ctx, bar, "installer-killed-v1.png")
    # The next install clears what the killed one left and installs v2.
    code, _ = install_silent(ctx, ctx.args.installer_v2, folder)
    assert code == 0 and version_resource(bar.exe) == "1.99", code
    assert not [n for n in os.listdir(folder) if n.startswith(".kovalt05")], os.listdir(folder)


def journey_uninstall_removes_only_own_files(ctx):
    folder = os.path.join(ctx.tmp(), "program")
    site(ctx, folder)
    code, _ = install_silent(ctx, ctx.args.installer, folder)
    assert code == 0
    before = site_files(folder)
    log = read(os.path.join(folder, "updlog", "kovalt05.log"))
    assert uninstall_entry(ctx)
    code, _, _ = wine(ctx, os.path.join(folder, "uninstall-kovalt05.exe"), "/S")
    assert code == 0, code
    # The uninstaller runs from a copy of itself and ends after the call returns.
    h.wait_until("the program's files gone", lambda: not os.path.exists(os.path.join(folder, "uninstall-kovalt05.exe"))
                 and not os.path.exists(os.path.join(folder, "kovalt05.exe")), 60, 0.3)
    time.sleep(1)
    left = sorted(os.path.relpath(os.path.join(r, f), folder) for r, _, fs in os.walk(folder) for f in fs)
    assert left == sorted(list(before) + ["updlog/kovalt05.log"]), left
    assert site_files(folder) == before and read(os.path.join(folder, "updlog", "kovalt05.log")) == log
    assert uninstall_entry(ctx) is None, "the Apps & features entry is still there"


JOURNEYS = [
    journey_first_install_silent_keeps_site_files_and_bar_starts,
    journey_interactive_start_shows_directory_page,
    journey_round_trip_publish_check_install_v2_restart,
    journey_held_dll_stops_cleanly_and_v1_still_works,
    journey_killed_installer_leaves_v1_working,
    journey_uninstall_removes_only_own_files,
]


def main():
    def run_setup(ctx):
        setup(ctx)

    def timed(journey):
        def run(ctx):
            start = time.monotonic()
            try:
                journey(ctx)
            finally:
                h.log("%s: %.1f s" % (journey.__name__, time.monotonic() - start))
        run.__name__ = journey.__name__
        return run

    try:
        return h.run([timed(j) for j in JOURNEYS], InstallerContext,
                     extra_args=["--installer", "--dist-v2", "--installer-v2", "--holdfile", "--wine", "--wineprefix",
                                 "--prefix-script", "--modules", "--ftp-python", "--ftp-server"], setup=run_setup)
    finally:
        env = dict(os.environ, WINEPREFIX=sys.argv[sys.argv.index("--wineprefix") + 1])
        subprocess.run([os.environ.get("WINESERVER", "wineserver"), "-k"], env=env, timeout=60, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
