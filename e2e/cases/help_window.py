"""The help button opens the help window "說明", centred on the screen at its
first showing, on its first page "版本". Pressing the button again leaves one
help window, and the main window takes input while it is open. Moved, turned
to its third page "注意事項" and closed with Alt+F4, it comes back from the
help button where it was left and on that page.

The page tabs are push buttons along the window's top, found in a picture of
it: the runs of the tab strip's rows that differ from the window's grey, left
to right. The selected tab is the one drawn in a colour of its own. The page
shown after reopening is compared with the picture taken before closing."""

import re
from collections import Counter

from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow

TITLE = "說明"
GREY = (128, 128, 128)  # the help window's background
SCREEN = (1280, 1024)


def help_windows(s):
    return [wid for wid in s.program_windows() if not s.is_override_redirect(wid) and s.window_name(wid) == TITLE]


def stacking(s, *wids):
    """The given windows in the window manager's stacking order, bottom to top."""
    out = s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
    order = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
    return [wid for wid in order if wid in wids]


def picture(s, wid):
    g = s.geometry(wid)
    return s.pixels(g["x"], g["y"], g["width"], g["height"])


def tabs(pixels):
    """The tab buttons as (left, right, top, bottom) in the window, left to
    right, and the index of the one drawn selected; None while the strip is
    not painted."""
    rows = []
    for y in range(min(pixels.height, 60)):
        if any(pixels.at(x, y) != GREY for x in range(pixels.width)):
            rows.append(y)
        elif rows:
            break
    if not rows:
        return None
    top, bottom = rows[0], rows[-1] + 1
    # A row inside the buttons, above their captions: every button crosses
    # it, the gaps between them show the grey.
    y = top + 3
    runs, start = [], None
    for x in range(pixels.width + 1):
        inside = x < pixels.width and pixels.at(x, y) != GREY
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            runs.append((start, x))
            start = None
    if len(runs) != 3:
        return None
    faces = [Counter(pixels.at(x, yy) for yy in range(top + 3, bottom - 3) for x in range(left + 3, right - 3))
             .most_common(1)[0][0] for left, right in runs]
    odd = [i for i, face in enumerate(faces) if faces.count(face) == 1]
    if len(odd) != 1:
        return None
    return [(left, right, top, bottom) for left, right in runs], odd[0]


def wait_page(s, wid, page):
    """Waits until the help window is painted with tab `page` (0-based)
    selected; returns its picture and tab buttons."""
    seen = {}

    def probe():
        pixels = picture(s, wid)
        found = tabs(pixels)
        seen.update(pixels=pixels, found=found)
        return found is not None and found[1] == page and (pixels, found[0])
    try:
        return wait_for(f"the help window to show page {page + 1}", probe, timeout=10.0, interval=0.1,
                        alive=s.check_alive)
    except E2ETimeout:
        s.keep_picture(seen["pixels"], "help-window")
        found = seen["found"]
        raise E2EFailure(f"the help window shows page {found[1] + 1} of its tabs {found[0]}, expected page {page + 1}"
                         if found else "the help window shows no strip of three tab buttons, one selected") from None


def run(s):
    w = MainWindow.wait(s)
    button = w.help_button()
    w.click(button)
    h = s.wait_for_window(title=TITLE, exclude=(w.wid,))
    s.wait_active(h)
    first_page, _ = wait_page(s, h, 0)
    g = s.geometry(h)
    centre = (g["x"] + g["width"] // 2, g["y"] + g["height"] // 2)
    # Its frame's title bar shifts the window's own area a little downwards.
    check(abs(centre[0] - SCREEN[0] // 2) <= 5 and abs(centre[1] - SCREEN[1] // 2) <= 25,
          f"the help window first shows centred at {centre}, not near the screen's centre")

    # Again, from the main window in front: the help window comes to the
    # front, and it is still the only one.
    editor = w.editor_point(40, 100)  # left of the centred help window
    w.click(editor)
    wait_for("the main window in front of the help window", lambda: stacking(s, w.wid, h) == [h, w.wid],
             alive=s.check_alive)
    s.wait_active(w.wid)
    w.click(button)
    wait_for("the help window in front again", lambda: stacking(s, w.wid, h) == [w.wid, h], alive=s.check_alive)
    s.wait_active(h)
    # The main window takes typing while the help window is open.
    w.click(editor)
    s.wait_active(w.wid)
    s.type("typed")
    w.send_to_clipboard(b"typed")
    windows = help_windows(s)
    check(windows == [h], f"after the help button twice the help windows on screen are {windows}, expected one")

    # Move it off the centre (clear of the main window's help button and
    # editor area), then turn to the third page by clicking its tab.
    s.x("xdotool", "windowmove", str(h), "880", "690")

    def moved_away():
        now = s.geometry(h)
        return now if (now["x"], now["y"]) != (g["x"], g["y"]) else None
    moved = wait_for("the help window to move", moved_away, alive=s.check_alive)
    # The main window, raised by the click into it, covers part of the help
    # window: a click on the help window's title bar brings it to the front.
    s.click(moved["x"] + moved["width"] // 2, moved["y"] - 10)
    s.wait_active(h)
    _, buttons = wait_page(s, h, 0)
    left, right, top, bottom = buttons[2]
    s.click(moved["x"] + (left + right) // 2, moved["y"] + (top + bottom) // 2)
    third_page, _ = wait_page(s, h, 2)
    if third_page.same_picture(first_page):
        s.keep_picture(third_page, "help-third-page")
        raise E2EFailure("the help window's third page looks like its first")

    s.wait_active(h)  # Alt+F4 closes the active window: it must be this one
    s.key("alt+F4")
    s.wait_gone(h)
    w.wait_shown()  # closing the help window leaves the main window alone

    w.click(button)
    h = s.wait_for_window(title=TITLE, exclude=(w.wid,))
    where = []

    def where_it_was_left():
        where[:] = [s.geometry(h)]
        return (where[0]["x"], where[0]["y"]) == (moved["x"], moved["y"])
    try:
        wait_for("the help window to come back where it was left", where_it_was_left, timeout=5.0,
                 alive=s.check_alive)
    except E2ETimeout:
        raise E2EFailure(f"the help window came back at {where[0]['x']},{where[0]['y']}, not where it was left "
                         f"({moved['x']},{moved['y']})") from None
    reopened = {}

    def same_as_before():
        reopened["pixels"] = picture(s, h)
        return reopened["pixels"].same_picture(third_page)
    try:
        wait_for("the help window to show its third page again", same_as_before, timeout=10.0, interval=0.1,
                 alive=s.check_alive)
    except E2ETimeout:
        s.keep_picture(third_page, "help-before-closing")
        s.keep_picture(reopened["pixels"], "help-reopened")
        found = tabs(reopened["pixels"])
        raise E2EFailure("the reopened help window does not look as it did when it was closed"
                         + (f" (tab {found[1] + 1} is selected)" if found else "")) from None
