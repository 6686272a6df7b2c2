"""The main window at start and the help window (Alt+H, A) come up centred on
the screen, their frames included, the first time they are shown."""

import re
import time

from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow

SCREEN = (1280, 1024)
HELP = "說明"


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


def run(s):
    w = MainWindow.wait(s)
    wait_centred(s, w.wid, "main window")

    s.key("alt+h", "a")
    h = s.wait_for_window(title=HELP, exclude=(w.wid,))
    wait_centred(s, h, "help window")
