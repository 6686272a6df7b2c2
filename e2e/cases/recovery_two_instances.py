"""Two instances killed with unsaved text: each text comes back, one per
later start, the newest first; a start does not offer the text that a
running instance has restored."""

import signal

from harness import check
from mainwindow import MainWindow
import recovery


def run(s):
    first = s.app
    w = MainWindow.wait(s)
    w.start_text("text of the first")
    recovery.wait_kept(s, b"text of the first")

    second = s.start_program()
    w = MainWindow.wait(s)
    w.start_text("text of the second")
    recovery.wait_kept(s, b"text of the second")

    for proc in (first, second):
        proc.send_signal(signal.SIGKILL)
        proc.wait(timeout=10)

    s.start_program()
    recovery.answer(s, restore=True)
    w = MainWindow.wait(s)
    w.send_to_clipboard(b"text of the second")  # the newer one first

    s.start_program()  # the third keeps running with its restored text
    recovery.answer(s, restore=True)
    w = MainWindow.wait(s)
    w.send_to_clipboard(b"text of the first")
    check(len(recovery.snapshots(s)) == 2, f"snapshots: {recovery.files(s)}")
