"""The editor font dialog (F10) answers the keys of a dialog: one Escape
closes it and leaves the font as it was, Return confirms the font chosen.
The dialog holds the font chooser above the colour box; Escape or Return in
the chooser's fields are the dialog's, not the chooser's alone."""

from harness import check, wait_for
from mainwindow import MainWindow

TITLE = "字型"


def open_dialog(s, main):
    s.key("F10")
    dialog = s.wait_for_window(title=TITLE, exclude=[main])
    s.wait_active(dialog)
    return dialog


def ink(s, w):
    """Dark pixels at the start of the editor area, where the text is."""
    x, y = w.editor_point(2, 2)
    p = s.pixels(x, y, 240, 90)
    return sum(1 for i in range(p.width) for j in range(p.height) if sum(p.at(i, j)) < 300)


def run(s):
    w = MainWindow.wait(s)
    w.start_text("abcabc")
    plain = ink(s, w)

    dialog = open_dialog(s, w.wid)
    s.key("Escape")
    s.wait_gone(dialog)
    s.wait_active(w.wid)

    # A bigger size typed into the chooser's size field, then Return: the
    # dialog closes and the text is drawn in the new font.
    dialog = open_dialog(s, w.wid)
    s.key("alt+s")  # the size field
    s.key("ctrl+a")
    s.type("40")
    s.key("Return")
    s.wait_gone(dialog)
    s.wait_active(w.wid)
    wait_for("the text drawn in the font confirmed with Return", lambda: ink(s, w) > 3 * plain, alive=s.check_alive)
