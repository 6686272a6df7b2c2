"""SIGTERM (what a logout sends) right after typing, before any snapshot
was due, keeps the text and ends the program normally (exit code 0). A
named document comes back with its caption, and Save writes to its file
without asking for a name."""

import os
import signal

from harness import check, wait_for
from mainwindow import MainWindow
import recovery


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(s):
    w = MainWindow.wait(s)
    w.start_text("saved part")
    s.key("ctrl+s")
    dialog = s.wait_for_window(types=["DIALOG", "NORMAL"], exclude=[w.wid])
    s.wait_active(dialog)
    path = os.path.join(s.tmp, "post.txt")
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)
    s.wait_title(w.wid, "Plumora 3.0--post.txt")

    s.type(" and more")
    w.send_to_clipboard(b"saved part and more")  # every key has reached the text
    s.app.send_signal(signal.SIGTERM)
    code = s.wait_exit()
    check(code == 0, f"exit code {code} after SIGTERM")
    kept = recovery.snapshots(s)
    check(len(kept) == 1 and kept[0][:2] == (b"saved part and more", path), f"snapshots: {kept}")

    s.start_program()
    recovery.answer(s, restore=True)
    w = MainWindow.wait(s, title="Plumora 3.0--post.txt")
    s.key("ctrl+s")  # named: no dialog
    wait_for("post.txt to hold the restored text",
                     lambda: read(path) == b"saved part and more", alive=s.check_alive)
    wait_for("the snapshot to go after the save", lambda: not recovery.files(s), alive=s.check_alive)
