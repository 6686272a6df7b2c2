"""A file holding NUL bytes and a pair that shares its character with
another pair: open it (OK in the question that it looks binary), Ctrl+A, Ctrl+X, Ctrl+V, Ctrl+S, and the file holds
exactly the bytes it had. Other programs get the text, the shared pair as
its character."""

import os

from harness import wait_for_file
from mainwindow import MainWindow

# A NUL B NUL NUL C, then ═ as the pair A2 A4 (its character encodes to F9 F9).
BYTES = b"\x41\x00\x42\x00\x00\x43\xa2\xa4\r\n"


def run(s):
    w = MainWindow.wait(s)
    path = os.path.join(s.tmp, "nul.txt")
    with open(path, "wb") as f:
        f.write(BYTES)
    w.open_file(path, binary=True)

    s.key("ctrl+a")
    s.key("ctrl+x")
    s.wait_clipboard(lambda data: data.startswith(b"A") and "═".encode() in data,
                     "the clipboard to hold the cut text")
    s.key("ctrl+v")
    s.key("ctrl+s")

    wait_for_file(path, BYTES, alive=s.check_alive)
