"""A file holding pairs that share their character with another pair
(╭ as F9 FA, ═ as A2 A4): Ctrl+A, Delete and three Ctrl+Z bring the text
back, and a save writes its very bytes. The first line, selected and pasted
with the middle button at the end, shows its characters (other programs get
them) and is saved as the same pairs."""

import os

from harness import wait_for_file
from mainwindow import MainWindow

BYTES = b"\xf9\xfa\xa2\xa4\r\n"
LINE = "╭═".encode()


def run(s):
    w = MainWindow.wait(s)
    path = os.path.join(s.tmp, "pairs.txt")
    with open(path, "wb") as f:
        f.write(BYTES)
    w.open_file(path)

    def saved_as(expected):
        s.key("ctrl+s")
        wait_for_file(path, expected, alive=s.check_alive)

    # Deleted, put back, deleted again by the undo of the undo, put back.
    s.key("ctrl+a", "Delete", "ctrl+z", "ctrl+z", "ctrl+z", "ctrl+End")
    s.type("x")
    saved_as(BYTES + b"x")

    s.key("ctrl+Home", "shift+End")
    w.click(w.editor_point(), button=2)
    w.send_to_clipboard(LINE + b"\r\nx" + LINE)
    saved_as(BYTES + b"x" + BYTES[:4])
