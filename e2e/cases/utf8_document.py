"""A UTF-8 file with LF line ends (emoji, simplified Chinese, an accent):
opened with Ctrl+O, a word typed and made bold with the button, saved with
Ctrl+S: the file is the old bytes with the new ones after them, still UTF-8
with LF line ends. F12 hands other programs the whole text."""

import os

from harness import wait_for_file
from mainwindow import MainWindow

TEXT = "😀 们 é •\nsecond 中\n"


def run(s):
    w = MainWindow.wait(s)
    path = os.path.join(s.tmp, "notes.txt")
    with open(path, "wb") as f:
        f.write(TEXT.encode())
    w.open_file(path)

    s.key("ctrl+End")
    s.type("word")
    s.key("ctrl+shift+Left")
    w.click(w.format_button("bold"))
    s.key("ctrl+s")

    expected = (TEXT + "[b]word[/b]").encode()

    wait_for_file(path, expected, alive=s.check_alive)
    w.send_to_clipboard(expected.replace(b"\n", b"\r\n"))
