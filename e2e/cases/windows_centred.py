"""Every window comes up centred on the screen, its frame included, the first
time it is shown: the main window at start, the help window (Alt+H, A) and
the preview window (F11), also when the web engine makes the preview window
anew. The help window has a dialog frame: it does not carry the application's
icon for its title bar (the window manager may put its own default there)."""

import re
import time

from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow

SCREEN = (1280, 1024)
HELP = "說明"
PREVIEW = "網頁預覽"


def frame(s, wid):
    """The window's frame on the screen: (x, y, width, height), or None while
    the window manager has not framed it yet."""
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", s.x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS",
                                                                check=False))
    if not m:
        return None
    left, right, top, bottom = map(int, m.groups())
    g = s.geometry(wid)
    return g["x"] - left, g["y"] - top, g["width"] + left + right, g["height"] + top + bottom


def off_centre(s, wid):
    f = frame(s, wid)
    if f is None:
        return None
    x, y, width, height = f
    # Twice the offset of the frame's centre from the screen's, in pixels.
    return 2 * x + width - SCREEN[0], 2 * y + height - SCREEN[1]


def wait_centred(s, wid, what):
    seen = [None]

    def centred():
        seen[0] = off_centre(s, wid)
        return seen[0] is not None and all(abs(d) <= 2 for d in seen[0])
    try:
        wait_for(f"the {what} to sit centred", centred, timeout=10.0, interval=0.1, alive=s.check_alive)
    except E2ETimeout:
        offset = seen[0] and tuple(d / 2 for d in seen[0])
        raise E2EFailure(f"the {what}'s frame is off the screen's centre by {offset} px (x, y)") from None
    # And it stays there.
    time.sleep(0.5)
    now = off_centre(s, wid)
    check(now is not None and all(abs(d) <= 2 for d in now), f"the {what} moved off the centre: {now}")


def icon(s, wid):
    """The _NET_WM_ICON data of a window as xprop prints it; empty for none."""
    out = s.x("xprop", "-id", str(wid), "_NET_WM_ICON", check=False)
    return out if "_NET_WM_ICON(CARDINAL)" in out else ""


def run(s):
    w = MainWindow.wait(s)
    wait_centred(s, w.wid, "main window")

    s.key("alt+h", "a")
    h = s.wait_for_window(title=HELP, exclude=(w.wid,))
    wait_centred(s, h, "help window")
    app_icon = icon(s, w.wid)
    check(app_icon, "the main window carries no icon")
    check(icon(s, h) != app_icon, "the help window's dialog frame carries the application's icon")

    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    s.wait_active(w.wid)
    s.key("F11")
    s.wait_for_window(title=PREVIEW, exclude=(w.wid, h), timeout=60)
    # The window is made anew when the engine's view moves in: judge the one
    # that stays.
    seen = {"wid": None, "since": 0.0}

    def settled():
        found = [x for x in s.program_windows()
                 if not s.is_override_redirect(x) and s.window_name(x) == PREVIEW]
        if len(found) != 1:
            seen["wid"] = None
            return None
        if found[0] != seen["wid"]:
            seen.update(wid=found[0], since=time.monotonic())
            return None
        return found[0] if time.monotonic() - seen["since"] >= 1.5 else None
    p = wait_for("one preview window that stays", settled, timeout=60, alive=s.check_alive)
    wait_centred(s, p, "preview window")
