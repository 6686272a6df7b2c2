"""A right click in the editor area opens its popup menu: at the click point,
laid out as undo | cut, copy, paste | clear | select all (six commands, three
separators, no redo), with working access keys, and Escape closes it.

The layout is read from a screenshot of the menu without any text
recognition: scanning it row by row, a separator is a thin band holding a
row drawn across most of the menu's width, an item a band of glyph rows
(the main menu's Edit menu, which has redo, reads item, item, separator, ...).
The access keys of "全選(&A)" and "複製(&C)" are then used and their effect
read from the clipboard."""


from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow, menu_bands

EXPECTED_LAYOUT = ["item", "separator", "item", "item", "item", "separator", "item", "separator", "item"]


def open_popup(s, w, point):
    before = set(s.program_windows())
    w.click(point, button=3)
    return s.wait_for_popup(exclude=before)


def run(s):
    w = MainWindow.wait(s)
    w.start_text("one two")
    s.key("Home")  # caret at the start, nothing selected

    click_at = w.editor_point(200, 120)
    popup = open_popup(s, w, click_at)
    g = s.geometry(popup)
    check((g["x"], g["y"]) == click_at,
          f"the popup menu opened at {g['x']},{g['y']}, not at the click point {click_at[0]},{click_at[1]}")
    # Keep the pointer off the menu so that no item is drawn highlighted.
    s.move_pointer(click_at[0] - 20, click_at[1] - 20)
    # Mapped does not mean painted: read the menu until it shows the layout.
    seen = []

    def layout_matches():
        seen[:] = [menu_bands(s.pixels(g["x"], g["y"], g["width"], g["height"]))]
        return [kind for kind, _, _ in seen[0]] == EXPECTED_LAYOUT
    try:
        wait_for("the popup menu's layout", layout_matches, timeout=5.0, interval=0.2, alive=s.check_alive)
    except E2ETimeout:
        raise E2EFailure(f"popup menu layout is {seen[0]} (kind, top, rows), expected {EXPECTED_LAYOUT}") from None
    heights = [rows for kind, _, rows in seen[0] if kind == "item"]
    check(min(heights) >= 6, f"popup menu items are too short to hold a caption: {seen[0]}")

    s.key("Escape")
    s.wait_gone(popup)

    # &A selects all, &C copies: the whole text lands on the clipboard.
    popup = open_popup(s, w, click_at)
    s.key("a")
    s.wait_gone(popup)
    popup = open_popup(s, w, click_at)
    s.key("c")
    s.wait_gone(popup)
    s.wait_clipboard(lambda d: d == b"one two", "the text copied through the popup menu")
