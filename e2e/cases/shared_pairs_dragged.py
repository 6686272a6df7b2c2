"""The first line of a file, two pairs that share their character with
another pair (╭ as F9 FA, ═ as A2 A4), dragged with the mouse to the third
line: it shows its characters there (other programs get them); Ctrl+Z
moves it back, a second Ctrl+Z there again, and a save writes the same
pairs."""

import os

from harness import wait_for_file
from mainwindow import MainWindow

BYTES = b"\xf9\xfa\xa2\xa4\r\n\r\n"
LINE = "╭═".encode()


def run(s):
    w = MainWindow.wait(s)
    path = os.path.join(s.tmp, "pairs.txt")
    with open(path, "wb") as f:
        f.write(BYTES)
    w.open_file(path)

    s.key("ctrl+Home", "shift+End")
    x, y = w.editor_point(8, 10)
    s.move_pointer(x, y)
    s.x("xdotool", "mousedown", "1")
    for step in range(1, 9):
        s.x("xdotool", "mousemove", "--sync", str(x + step), str(y + 5 * step))
    s.x("xdotool", "mouseup", "1")
    w.send_to_clipboard(b"\r\n\r\n" + LINE)
    # The move is one change: undone, it stands where it stood.
    s.key("ctrl+z")
    w.send_to_clipboard(LINE + b"\r\n\r\n")
    s.key("ctrl+z", "ctrl+s")
    moved = b"\r\n\r\n" + BYTES[:4]

    wait_for_file(path, moved, alive=s.check_alive)
