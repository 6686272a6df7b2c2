"""Keys typed right after start go to the size combo box: its field takes the
key and its change event writes size tags, carrying the field's text, into
the editor area; the editor area itself receives no character."""

import re

from harness import check
from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    s.type("3")
    # Ctrl+A selects the editor area's text even with the focus in the combo
    # box, and F12 copies all of it.
    s.key("ctrl+a", "F12")
    text = s.wait_clipboard(lambda d: b"[size=" in d, "size tags on the clipboard").decode()
    m = re.fullmatch(r"\[size=(\w+)\] \[/size=(\w+)\] ", text)
    # The size box's text is selected when it takes the first focus, so the
    # typed 3 replaces the 1.
    check(m and m.group(1) == m.group(2) == "3",
          f"the editor area holds {text!r}, expected [size=3] [/size=3] for the typed 3")

    # The tags carry the text the size field shows: select the field's text
    # with a double click (no edit, so no change event) and read it back
    # through the primary selection.
    w.click(w.combo_text_field("size"), repeat=2)
    field = s.wait_clipboard(lambda d: d.isdigit(), "the size field's text in the primary selection",
                             selection="primary").decode()
    check(m.group(1) == field, f"the size tags carry {m.group(1)!r} but the size field shows {field!r}")
