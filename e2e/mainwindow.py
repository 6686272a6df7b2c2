"""The main window as seen from outside: its X window and where its controls are.

The client area is a fixed stack (all heights in pixels, widths follow the
window): the menu bar, the general toolbar (32), the ZQM format toolbar (32),
the ZQM font toolbar (30), the editor area (the rest), the symbol bar (25)
and the status bar (19). Controls sit at fixed offsets inside their bars, so
once the top of the general toolbar is known every control's position is.

The menu bar's height depends on the style and font, so it is measured: a
one-pixel column of a screenshot, taken right of every toolbar control and
menu title, shows the editor area as the one long run of its white
background; the toolbars lie 94 pixels above the editor area's top.
"""

import os
import time
from collections import Counter

from harness import E2EFailure, E2ETimeout, UNTITLED_CAPTION, wait_for

GENERAL_BAR = 32
FORMAT_BAR = 32
FONT_BAR = 30
SYMBOL_BAR = 25
STATUS_BAR = 19
BARS_ABOVE_EDITOR = GENERAL_BAR + FORMAT_BAR + FONT_BAR  # 94
DESIGNED_CLIENT_HEIGHT = 480

# Left edges of buttons within their bar; every toolbar button is 30 x 30 at top 1.
FORMAT_BUTTONS = {"bold": 1, "italic": 31, "underline": 61, "strike": 91, "left": 128, "center": 158,
                  "right": 188, "hr": 223, "url": 259, "mail": 289, "img": 319, "code": 355,
                  "quote": 385, "list": 415}
GENERAL_BUTTONS = {"new": 1, "open": 31, "save": 61, "save_as": 91, "print": 128, "cut": 164, "copy": 194,
                   "paste": 224, "undo": 259, "redo": 289, "preview": 325, "send": 355}

# The help button keeps its distance from the general toolbar's right end.
HELP_BUTTON_RIGHT_GAP = 6

# Combo boxes of the font toolbar: left, top, width, height within the bar.
COMBOS = {"font": (2, 5, 135, 21), "size": (139, 5, 64, 21), "colour": (206, 4, 118, 23)}

WHITE = (255, 255, 255)


class MainWindow:
    def __init__(self, session, wid):
        self.s = session
        self.wid = wid
        self._bars_top = None  # root y of the general toolbar's top edge

    @classmethod
    def wait(cls, session, title=UNTITLED_CAPTION, timeout=20.0):
        """Waits until the program's main window is mapped and active."""
        wid = session.wait_for_window(title=title, types=["NORMAL"], timeout=timeout)
        session.wait_active(wid)
        return cls(session, wid)

    # --- geometry ---------------------------------------------------------------

    def geometry(self):
        return self.s.geometry(self.wid)

    def _editor_run(self, g):
        """Top row (relative to the window) of the longest white run in a
        pixel column right of every toolbar control, or None if it is too
        short to be the editor area (the window is not painted yet)."""
        column = self.s.pixels(g["x"] + g["width"] - 40, g["y"], 1, g["height"])
        best_start, best_len, start = None, 0, None
        for y in range(column.height + 1):
            white = y < column.height and column.at(0, y) == WHITE
            if white and start is None:
                start = y
            elif not white and start is not None:
                if y - start > best_len:
                    best_start, best_len = start, y - start
                start = None
        return best_start if best_len >= 100 else None

    def locate(self):
        """Measures where the toolbars start; see the module comment."""
        g = self.geometry()
        # Mapped and active does not mean painted: wait for the editor area.
        run_top = wait_for("the main window's editor area to be painted", lambda: self._editor_run(g),
                           timeout=15.0, interval=0.2, alive=self.s.check_alive)
        # One row of the editor area's sunken frame lies above its white background.
        bars_top = g["y"] + run_top - 1 - BARS_ABOVE_EDITOR
        expected = g["y"] + g["height"] - DESIGNED_CLIENT_HEIGHT
        if g["height"] >= DESIGNED_CLIENT_HEIGHT and abs(bars_top - expected) > 2:
            raise E2EFailure(f"the toolbars start {bars_top - g['y']} px below the window's top, but a "
                             f"{DESIGNED_CLIENT_HEIGHT} px client area below the menu bar puts them at "
                             f"{expected - g['y']} px")
        self._bars_top = bars_top
        return bars_top

    def _top(self):
        if self._bars_top is None:
            self.locate()
        return self._bars_top

    def _left(self):
        return self.geometry()["x"]

    def format_button(self, name):
        """Centre of a ZQM format toolbar button, in root coordinates."""
        return self._left() + FORMAT_BUTTONS[name] + 15, self._top() + GENERAL_BAR + 1 + 15

    def general_button(self, name):
        return self._left() + GENERAL_BUTTONS[name] + 15, self._top() + 1 + 15

    def help_button(self):
        """Centre of the help button at the general toolbar's right end."""
        g = self.geometry()
        return g["x"] + g["width"] - HELP_BUTTON_RIGHT_GAP - 15, self._top() + 1 + 15

    def combo_text_field(self, name):
        """A point in a combo box's text field, well clear of its drop-down arrow."""
        left, top, width, height = COMBOS[name]
        return self._left() + left + min(30, width // 3), self._top() + GENERAL_BAR + FORMAT_BAR + top + height // 2

    def editor_point(self, dx=200, dy=150):
        """A point inside the editor area, dx/dy from its top-left corner."""
        return self._left() + dx, self._top() + BARS_ABOVE_EDITOR + dy

    # --- actions ------------------------------------------------------------------

    def click(self, point, button=1, repeat=1):
        self.s.click(*point, button=button, repeat=repeat)

    def click_editor(self):
        """Clicks into the editor area (below any text typed by the cases)."""
        self.click(self.editor_point())

    def start_text(self, text):
        """Clicks into the editor area and makes text its whole content, by
        typing over a select-all: whatever the editor held before is gone."""
        self.click_editor()
        self.s.key("ctrl+a")
        self.s.type(text)

    def open_file(self, path, binary=False):
        """Opens path as a user does: Ctrl+O from the editor area, the path
        typed into the file dialog and Return, until the caption names it.
        A binary file is opened with OK in the question that says so."""
        self.click_editor()
        self.s.key("ctrl+o")
        dialog = self.s.wait_for_window(types=["DIALOG", "NORMAL"], exclude=[self.wid])
        self.s.wait_active(dialog)
        self.s.type(path)
        self.s.key("Return")
        self.s.wait_gone(dialog)
        if binary:
            box = self.s.wait_for_window(title="開啟舊檔-確認視窗", exclude=(self.wid,))
            self.s.wait_active(box)
            self.s.key("Return")
            self.s.wait_gone(box)
        self.s.wait_title(self.wid, "Plumora 3.0--" + os.path.basename(path))

    def title(self):
        return self.s.window_name(self.wid)

    # --- window states, as the window manager and a taskbar see them --------------

    def minimise(self):
        """Asks the window manager to minimise the main window, with the
        ICCCM WM_CHANGE_STATE request that taskbars send."""
        self.s.check_alive()
        self.s.x("xdotool", "windowminimize", str(self.wid))

    def state(self):
        """(WM_STATE, map state, on the taskbar list, _NET_WM_STATE_HIDDEN)."""
        return (self.s.wm_state(self.wid), self.s.map_state(self.wid), self.wid in self.s.client_list(),
                "HIDDEN" in self.s.net_wm_state(self.wid))

    def wait_state(self, what, expected, timeout=10.0):
        """Waits until state() is expected; fails with the last state seen."""
        seen = []

        def probe():
            seen[:] = [self.state()]
            return seen[0] == expected
        try:
            wait_for(f"the main window to be {what}", probe, timeout=timeout, alive=self.s.check_alive)
        except E2ETimeout:
            raise E2EFailure(f"the main window is not {what}: (WM_STATE, map state, on the taskbar list, "
                             f"hidden) is {seen[0]}, expected {expected}") from None

    def wait_shown(self):
        """On screen as a normal window: managed, mapped, listed, not hidden."""
        self.wait_state("shown", ("Normal", "IsViewable", True, False))

    def wait_iconic(self):
        """Minimised with its taskbar button: managed and listed, unmapped and hidden."""
        self.wait_state("minimised with a taskbar button", ("Iconic", "IsUnMapped", True, True))

    def wait_withdrawn(self):
        """Off the screen and off the taskbar: the window manager no longer manages it."""
        self.wait_state("hidden from the taskbar", (None, "IsUnMapped", False, False))

    def round_trip_through_tray(self, icon):
        """With hiding on: minimises the main window off the taskbar and brings
        it back, active, with a click on the tray icon."""
        self.minimise()
        self.wait_withdrawn()
        icon.click()
        self.wait_shown()
        self.s.wait_active(self.wid)

    def send_to_clipboard(self, expected):
        """F12 (send to clipboard); waits for the clipboard to hold exactly the
        bytes expected and fails with what it holds instead."""
        self.s.key("F12")
        return self.s.wait_clipboard(lambda data: data == expected, f"the clipboard to hold {expected!r}")


def menu_bands(pixels):
    """The rows of a popup menu's picture as ("item" | "separator", top, rows),
    top to bottom, without reading any text: a separator is a thin band holding
    a row drawn across most of the menu's width, an item a band of glyph rows
    (a highlighted item is a tall band of full-width rows)."""
    inner = range(2, pixels.width - 2)  # leave out the menu's own frame
    background = Counter(pixels.at(x, y) for y in range(pixels.height) for x in inner).most_common(1)[0][0]
    bands, current = [], None
    for y in range(2, pixels.height - 2):
        ink = sum(1 for x in inner if pixels.at(x, y) != background)
        kind = None if ink == 0 else ("line" if ink >= 0.6 * len(inner) else "glyphs")
        if kind is None:
            current = None
            continue
        if current is None:
            current = {"rows": 0, "line": False, "top": y}
            bands.append(current)
        current["rows"] += 1
        current["line"] |= kind == "line"
    return [("separator" if b["line"] and b["rows"] <= 4 else "item", b["top"], b["rows"]) for b in bands]


class TrayIcon:
    """The main window's notification-area icon, docked in the tray host that
    the session started (trayer): the program's window embedded in trayer's
    panel."""

    def __init__(self, session, wid):
        self.s = session
        self.wid = wid

    @classmethod
    def wait(cls, session, timeout=15.0):
        """Waits until one of the program's windows is on screen inside
        trayer's panel."""
        if session.tray_window is None:
            raise E2EFailure("no tray host runs: the case needs TRAY = True")

        def docked():
            for wid in session.program_windows():
                if session.tray_window in session.ancestors(wid):
                    return wid
            return None
        wid = wait_for("the tray icon to dock in trayer's panel", docked, timeout=timeout,
                       alive=session.check_alive)
        return cls(session, wid)

    def geometry(self):
        return self.s.geometry(self.wid)

    def centre(self):
        g = self.geometry()
        return g["x"] + g["width"] // 2, g["y"] + g["height"] // 2

    def picture(self):
        return self.s.window_pixels(self.wid)

    def click(self, button=1):
        self.s.click(*self.centre(), button=button)

    def watch(self, changes, timeout):
        """Reads the icon's picture over and over until it has changed
        `changes` times. Returns [(time, picture)], one entry per picture
        shown in turn: the first one, read at `time`, then one for each
        change, timed (time.monotonic()) halfway between the last read of the
        old picture and the first read of the new one."""
        shown = []
        last_read = None

        def probe():
            nonlocal last_read
            before = time.monotonic()
            picture = self.picture()
            after = time.monotonic()
            if not shown:
                shown.append((after, picture))
            elif not picture.same_picture(shown[-1][1]):
                shown.append(((last_read + before) / 2, picture))
            last_read = after
            return len(shown) > changes
        wait_for(f"the tray icon to change its picture {changes} times", probe, timeout=timeout, interval=0.05,
                 alive=self.s.check_alive)
        return shown
