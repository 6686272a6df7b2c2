"""SIGTERM after a preview ends the program normally: the preview's private
folder of pages is removed, not left behind in the temporary folder."""

import glob
import os
import signal

from harness import check, wait_for
from mainwindow import MainWindow

PREVIEW = "網頁預覽"


def run(s):
    w = MainWindow.wait(s)
    w.start_text("[b]preview[/b]")
    s.key("F11")
    s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    pattern = os.path.join(s.tmp, "plumora-preview-*")
    wait_for("the preview's folder", lambda: glob.glob(pattern), alive=s.check_alive)

    s.app.send_signal(signal.SIGTERM)
    code = s.wait_exit(timeout=30)
    check(not glob.glob(pattern), f"left behind: {glob.glob(pattern)}")
    check(code == 0, f"exit code {code} after SIGTERM")
