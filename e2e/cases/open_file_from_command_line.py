"""`plumora FILE OTHER` as a file manager starts it: the first file opens as
the open command opens it (its name in the caption, its Big5 text in the
editor area), the other is named on standard error and not opened."""

import os

from harness import check
from mainwindow import MainWindow

TEXT = "命令列開啟的文章\r\n[b]許功蓋[/b]\r\n"


def ARGUMENTS(home):
    with open(os.path.join(home, "文章.txt"), "wb") as f:
        f.write(TEXT.encode("cp950"))
    with open(os.path.join(home, "other.txt"), "wb") as f:
        f.write(b"other")
    # Relative to the folder the program starts in (the home folder).
    return ["文章.txt", "other.txt"]


def run(s):
    w = MainWindow.wait(s, title="Plumora 3.0--文章.txt")
    # The whole text, as the send-to-clipboard command (F12) hands it over.
    w.send_to_clipboard(TEXT.encode("utf-8"))
    log = open(s.app_log, "rb").read().decode(errors="replace")
    check("other.txt" in log, f"the ignored file is not named on standard error: {log!r}")
    s.key("alt+F4")
    check(s.wait_exit() == 0, "the program did not end cleanly")
