#!/usr/bin/python3
"""The bar as a window in the real kovalt05.exe under Xvfb: moving by the title, snapping, the
wheel over the title, the close picture, and the next start in the same place and look.

Usage: window_e2e.py --exe <kovalt05.exe> --fixtures <dir of fixture program dirs> --artifacts <dir>
Needs the MariaDB fixture: module mode starts only with a reachable server (env KOVALT_MARIADB_INFO).
Every process started here is stopped here, by its PID, also when a journey fails.
"""
import os
import select
import subprocess
import sys

# The harness is shared with bar_e2e.py; importing it must not leave compiled files in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_e2e as h  # noqa: E402

def opacity_of(display, wid):
    out = display.run("xprop", "-id", str(wid), "_NET_WM_WINDOW_OPACITY", check=False)
    if "=" not in out:
        return 255
    return round(int(out.split("=")[1].strip()) * 255 / 0xFFFFFFFF)


def journey_drag_snaps_and_next_start_keeps_place_and_look(ctx):
    ctx.display.start_compositor()
    try:
        bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
        h.write_fixture_settings(bar)
        p = bar.start()
        wid = bar.window()
        shot = os.path.join(ctx.artifacts, "window-before.png")
        h.wait_until("the ready indicator", lambda: h.shows_ready(ctx.display, wid, shot), 15, 0.2)
        # The module fill sets the bar's size.
        x, y, w, ht = ctx.display.geometry(wid)
        norm = "0,300,%d,%d" % (w, 300 + ht)

        # Dragged by its title to left 10 and top 300: the left edge snaps to the screen's.
        grab = (x + h.TITLE[0], y + h.TITLE[1])
        h.drag(ctx.display, grab, (grab[0] + 10 - x, grab[1] + 300 - y))
        h.wait_until("the bar to snap to the left edge", lambda: ctx.display.geometry(wid)[:2] == (0, 300), 5)

        # Fourteen notches toward the user over the title: opacity 185, black text.
        ctx.display.run("xdotool", "mousemove", "--sync", str(h.TITLE[0]), str(300 + h.TITLE[1]),
                        "click", "--repeat", "14", "--delay", "30", h.WHEEL_TOWARD_USER)
        h.wait_until("the opacity 185", lambda: opacity_of(ctx.display, wid) == 185, 5)
        faded = os.path.join(ctx.artifacts, "window-faded.png")
        ctx.display.screenshot(faded)
        body = ctx.display.pixel(faded, h.BODY[0], 300 + h.BODY[1])
        assert body != h.PANEL_COLOUR, "the faded bar still shows Panel1 opaque"

        ctx.display.click(h.CLOSE[0], 300 + h.CLOSE[1])
        assert p.wait(10) == 0, "exit code after the close picture"
        saved = h.placement_keys(bar)
        assert saved.get("NormPos(1920x1080)") == norm, saved
        assert saved.get("AlphaBlendValue") == "185" and saved.get("FontColor") == "0", saved

        # The next start: the same place, opacity and text colour.
        again = bar.start()
        wid = bar.window(again)
        h.wait_until("the stored place", lambda: ctx.display.geometry(wid)[:2] == (0, 300), 10)
        assert opacity_of(ctx.display, wid) == 185, "opacity %d" % opacity_of(ctx.display, wid)
        ctx.display.screenshot(os.path.join(ctx.artifacts, "window-again.png"))
        # What this run closes with is what it shows: the stored look was applied.
        ctx.display.close_window(wid)
        assert again.wait(10) == 0, "exit code after the window system's close"
        saved = h.placement_keys(bar)
        assert saved.get("AlphaBlendValue") == "185" and saved.get("FontColor") == "0", saved
        assert saved.get("NormPos") == norm, saved
    finally:
        ctx.display.stop_compositor()


def journey_window_manager_moves_minimises_and_second_start_restores(ctx):
    ctx.display.start_window_manager()
    try:
        bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
        h.write_fixture_settings(bar)
        p = bar.start()
        wid = bar.window()
        shot = os.path.join(ctx.artifacts, "window-wm.png")
        h.wait_until("the ready indicator", lambda: h.shows_ready(ctx.display, wid, shot), 15, 0.2)
        x, y, w, ht = ctx.display.geometry(wid)

        # The window manager moves the bar (a system move); at the end the bar snaps to the left.
        h.drag_with_window_manager(ctx.display, wid, (x + h.TITLE[0], y + h.TITLE[1]), (12, 400))
        h.wait_until("the bar to snap to the left edge", lambda: ctx.display.geometry(wid)[:2] == (0, 400), 10)
        # Dropped near the right edge: it snaps to the screen's right edge.
        x, y, _, _ = ctx.display.geometry(wid)
        h.drag_with_window_manager(ctx.display, wid, (x + h.TITLE[0], y + h.TITLE[1]), (1920 - w - 10, 400))
        h.wait_until("the bar to snap to the right edge",
                     lambda: ctx.display.geometry(wid)[:2] == (1920 - w, 400), 10)

        # The minimise picture iconifies the bar; a second start of the same file restores it and ends with 0.
        x, y, _, _ = ctx.display.geometry(wid)
        ctx.display.click(x + h.MINIMISE[0], y + h.MINIMISE[1])
        h.wait_until("the bar minimised", lambda: ctx.display.iconic(wid), 10)
        second = bar.start()
        assert second.wait(10) == 0, "exit code of the second start"
        h.wait_until("the first bar restored", lambda: not ctx.display.iconic(wid), 10)
        assert p.poll() is None, "the first bar ended"
        ctx.display.screenshot(os.path.join(ctx.artifacts, "window-wm-restored.png"))

        ctx.display.click(1920 - w + h.CLOSE[0], 400 + h.CLOSE[1])
        assert p.wait(10) == 0, "exit code after the close picture"
        assert h.placement_keys(bar).get("NormPos") == "%d,400,1920,%d" % (1920 - w, 400 + ht), h.placement_keys(bar)
    finally:
        ctx.display.stop_window_manager()


def journey_two_monitors_snap_to_the_bars_monitor_and_next_start_comes_back(ctx):
    # Two monitors of 960 x 1080 side by side, the primary one on the left.
    ctx.display.set_monitors([("KovaltLeft", 960, 1080, 0, 0), ("KovaltRight", 960, 1080, 960, 0)])
    ctx.display.start_compositor()
    try:
        bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
        h.write_fixture_settings(bar)
        p = bar.start()
        wid = bar.window()
        shot = os.path.join(ctx.artifacts, "two-monitors-start.png")
        h.wait_until("the ready indicator", lambda: h.shows_ready(ctx.display, wid, shot), 15, 0.2)
        x, y, w, ht = ctx.display.geometry(wid)

        # Dropped 10 pixels short of the left monitor's right edge: it snaps to that edge.
        grab = (x + h.TITLE[0], y + h.TITLE[1])
        h.drag(ctx.display, grab, (grab[0] + 960 - w - 10 - x, grab[1] + 300 - y))
        h.wait_until("the bar at the left monitor's right edge", lambda: ctx.display.geometry(wid)[:2] == (960 - w, 300), 5)
        ctx.display.screenshot(os.path.join(ctx.artifacts, "two-monitors-left.png"))

        # Dropped 10 pixels inside the right monitor: it snaps to that monitor's left edge and stays
        # there (the primary screen's snapping threw it back to the left monitor's right edge).
        grab = (960 - w + h.TITLE[0], 300 + h.TITLE[1])
        h.drag(ctx.display, grab, (grab[0] + 970 - (960 - w), grab[1] + 100))
        h.wait_until("the bar at the right monitor's left edge", lambda: ctx.display.geometry(wid)[:2] == (960, 400), 5)
        ctx.display.screenshot(os.path.join(ctx.artifacts, "two-monitors-right.png"))

        ctx.display.click(960 + h.CLOSE[0], 400 + h.CLOSE[1])
        assert p.wait(10) == 0, "exit code after the close picture"
        assert h.placement_keys(bar).get("NormPos") == "960,400,%d,%d" % (960 + w, 400 + ht), h.placement_keys(bar)

        # The next start comes back on the right monitor.
        again = bar.start()
        wid = bar.window(again)
        h.wait_until("the stored place on the right monitor", lambda: ctx.display.geometry(wid)[:2] == (960, 400), 10)
        ctx.display.screenshot(os.path.join(ctx.artifacts, "two-monitors-again.png"))
        ctx.display.close_window(wid)
        assert again.wait(10) == 0, "exit code after the window system's close"
    finally:
        ctx.display.stop_compositor()
        ctx.display.reset_monitors()


def journey_primary_monitor_on_the_right_keeps_a_bar_moved_on_it(ctx):
    # The primary monitor (listed first) on the right, the other one on its left.
    ctx.display.set_monitors([("KovaltRight", 960, 1080, 960, 0), ("KovaltLeft", 960, 1080, 0, 0)])
    try:
        bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
        h.write_fixture_settings(bar)
        p = bar.start()
        wid = bar.window()
        x, y, w, _ = ctx.display.geometry(wid)
        # A move within the primary monitor ends where it was dropped (the primary screen's width
        # counted from 0 threw it onto the left monitor).
        grab = (x + h.TITLE[0], y + h.TITLE[1])
        h.drag(ctx.display, grab, (grab[0] + 1500 - x, grab[1] + 300 - y))
        h.wait_until("the bar still at 1500,300", lambda: ctx.display.geometry(wid)[:2] == (1500, 300), 5)
        # Dropped 10 pixels short of its right edge: that edge.
        grab = (1500 + h.TITLE[0], 300 + h.TITLE[1])
        h.drag(ctx.display, grab, (grab[0] + 1920 - w - 10 - 1500, grab[1]))
        h.wait_until("the bar at the right edge", lambda: ctx.display.geometry(wid)[:2] == (1920 - w, 300), 5)
        ctx.display.close_window(wid)
        assert p.wait(10) == 0, "exit code after the window system's close"
    finally:
        ctx.display.reset_monitors()


def journey_dropped_request_to_show_is_made_again(ctx):
    """A window manager that starts with the bar can drop the bar's request to be shown; the bar asks
    again, so it does not stay unmapped until its next start."""
    swallower = h.spawn([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "mapswallower.py")],
                        env=ctx.display.env, stdout=subprocess.PIPE)
    lines = []

    def said(what):
        while select.select([swallower.stdout], [], [], 0)[0]:
            line = swallower.stdout.readline().decode(errors="replace")
            if not line:
                break
            lines.append(line.strip())
        return any(l.startswith(what) for l in lines)

    h.wait_until("the redirect taken", lambda: said("ready") or swallower.poll() is not None, 10)
    assert swallower.poll() is None, "the swallower ended: %s" % lines
    bar = h.Bar(ctx.display, ctx.exe, ctx.fixture, ctx.tmp())
    h.write_fixture_settings(bar)
    p = bar.start()
    h.wait_until("the bar's request to show dropped", lambda: said("dropped"), 15)
    h.stop(swallower)
    # No window manager any more: the next request to show maps the bar at once.
    wid = bar.window(p, timeout=10)
    assert p.poll() is None
    ctx.display.close_window(wid)
    assert p.wait(10) == 0, "exit code after the window system's close"


if __name__ == "__main__":
    sys.exit(h.run([journey_drag_snaps_and_next_start_keeps_place_and_look,
                    journey_window_manager_moves_minimises_and_second_start_restores,
                    journey_two_monitors_snap_to_the_bars_monitor_and_next_start_comes_back,
                    journey_primary_monitor_on_the_right_keeps_a_bar_moved_on_it,
                    journey_dropped_request_to_show_is_made_again]))
