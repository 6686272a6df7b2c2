"""F9 switches hiding off: the View menu's last item then reads "顯示主視窗"
without a tick, and minimising leaves the main window on the taskbar
(minimised, WM_STATE Iconic, still listed); a click on the tray icon still
brings it back. F9 again: "隱藏主視窗" with the tick, and minimising takes the
window off the taskbar again.

The item is read from pictures of the View menu (opened with Alt+V), without
text recognition: the menu is four ticked toolbar items, a separator and the
hiding item. Its tick box is compared with the ticked box of the second item;
its caption with the caption at start, "隱藏主視窗" and "顯示主視窗" differing
in their first two characters only; the whole menu after the second F9 with
the menu at start."""

from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow, TrayIcon, menu_bands

TRAY = True

LAYOUT = ["item", "item", "item", "item", "separator", "item"]


def view_menu(s, w):
    """Opens the View menu with Alt+V, reads its picture once it is painted
    and steady, closes it again; returns the picture."""
    s.wait_active(w.wid)
    before = set(s.program_windows())
    s.key("alt+v")
    menu = s.wait_for_popup(exclude=before)
    g = s.geometry(menu)
    reads = []

    def steady():
        reads.append(s.pixels(g["x"], g["y"], g["width"], g["height"]))
        return (len(reads) >= 2 and reads[-1].same_picture(reads[-2])
                and [kind for kind, _, _ in menu_bands(reads[-1])] == LAYOUT)
    try:
        wait_for("the View menu to be painted", steady, timeout=5.0, interval=0.1, alive=s.check_alive)
    except E2ETimeout:
        s.keep_picture(reads[-1], "view-menu")
        raise E2EFailure(f"the View menu reads {menu_bands(reads[-1])} (kind, top, rows), expected {LAYOUT}") \
            from None
    s.key("Escape")
    s.wait_gone(menu)
    return reads[-1]


class ViewMenu:
    """Where the parts of the hiding item lie in a picture of the View menu."""

    def __init__(self, picture):
        self.picture = picture
        bands = menu_bands(picture)
        self.background = picture.at(picture.width // 2, bands[4][1] - 2)
        # The hiding item, and the second toolbar item (ticked, never highlighted).
        self.item, self.reference = bands[5], bands[1]
        top, rows = self.item[1], self.item[2]
        columns = [x for x in range(2, picture.width - 2)
                   if any(picture.at(x, y) != self.background for y in range(top, top + rows))]
        # Tick box, caption and shortcut are the column runs split by gaps of
        # blank columns; the gap before the shortcut is the widest.
        runs, start = [], columns[0]
        for a, b in zip(columns, columns[1:] + [None]):
            if b != a + 1:
                runs.append((start, a + 1))
                start = b
        if len(runs) < 3:
            raise E2EFailure(f"the hiding item shows {len(runs)} groups of columns, not a tick box, a caption "
                             "and a shortcut")
        self.box = runs[0]
        gaps = [(runs[i + 1][0] - runs[i][1], i) for i in range(1, len(runs) - 1)]
        split = max(gaps)[1]
        self.caption = (runs[1][0], runs[split][1])
        self.shortcut = (runs[split + 1][0], runs[-1][1])

    def part(self, columns, band=None):
        (x0, x1), (_, top, rows) = columns, band or self.item
        return self.picture.crop(x0, top, x1 - x0, rows)

    def box_ticked_like_reference(self):
        return self.part(self.box).same_picture(self.part(self.box, self.reference))

    def box_empty(self):
        """The box holds nothing inside its outline."""
        box = self.part(self.box)
        inside = {box.at(x, y) for y in range(2, box.height - 2) for x in range(2, box.width - 2)}
        return len(inside) == 1


def differing_columns(a, b):
    return [x for x in range(a.width) if any(a.at(x, y) != b.at(x, y) for y in range(a.height))]


def check_menu(s, start, now, f9_presses):
    """The hiding item after an odd number of F9 presses, compared with the menu at start."""
    try:
        a, b = ViewMenu(start), ViewMenu(now)
        check((a.box, a.caption, a.shortcut) == (b.box, b.caption, b.shortcut),
              f"the hiding item's tick box, caption and shortcut span {b.box}, {b.caption}, {b.shortcut} "
              f"after F9, {a.box}, {a.caption}, {a.shortcut} at start")
        check(a.box_ticked_like_reference(), "at start the hiding item's tick box is not ticked like the "
              "toolbar items'")
        check(not b.box_ticked_like_reference() and b.box_empty(),
              f"after F9 ({f9_presses} presses) the hiding item's tick box is not empty")
        check(b.part(b.shortcut).same_picture(a.part(a.shortcut)), "the hiding item's shortcut changed after F9")
        # "隱藏主視窗" -> "顯示主視窗": five characters of one width, the
        # first two differ, "主視窗" stays where it was.
        x0, x1 = a.caption
        changed = differing_columns(a.part(a.caption), b.part(b.caption))
        check(changed, "the hiding item's caption did not change after F9")
        width = (x1 - x0) / 5
        check(max(changed) < 2 * width + 1,
              f"after F9 the hiding item's caption changed in columns {changed[0]}..{changed[-1]} of its "
              f"{x1 - x0}: more than its first two characters (\"顯示\" in place of \"隱藏\")")
    except E2EFailure:
        s.keep_picture(start, "view-menu-start")
        s.keep_picture(now, "view-menu-after-f9")
        raise


def run(s):
    w = MainWindow.wait(s)
    icon = TrayIcon.wait(s)
    w.click_editor()
    s.move_pointer(20, 1000)  # no menu item drawn highlighted by the pointer
    start = view_menu(s, w)

    s.key("F9")
    check_menu(s, start, view_menu(s, w), 1)
    w.minimise()
    w.wait_iconic()
    # It must stay so: the program handles the minimise from its event loop,
    # which has come round more than once when the icon has blinked twice.
    icon.watch(changes=2, timeout=10.0)
    w.wait_state("still minimised with a taskbar button", ("Iconic", "IsUnMapped", True, True), timeout=0.5)
    icon.click()
    w.wait_shown()

    s.key("F9")
    again = view_menu(s, w)
    if not again.same_picture(start):
        s.keep_picture(start, "view-menu-start")
        s.keep_picture(again, "view-menu-after-second-f9")
        raise E2EFailure("after F9 twice the View menu does not look as it did at start")
    w.minimise()
    w.wait_withdrawn()
    icon.click()
    w.wait_shown()
