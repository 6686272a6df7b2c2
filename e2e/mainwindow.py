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

from harness import E2EFailure, UNTITLED_CAPTION, wait_for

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

    def title(self):
        return self.s.window_name(self.wid)

    def send_to_clipboard(self, expected):
        """F12 (send to clipboard); waits for the clipboard to hold exactly the
        bytes expected and fails with what it holds instead."""
        self.s.key("F12")
        return self.s.wait_clipboard(lambda data: data == expected, f"the clipboard to hold {expected!r}")
