"""Text typed and left unsaved survives kill -9: once the typing has paused
the program keeps a snapshot; the next start offers it back, restoring is
the default, and the text returns byte for byte, still unsaved, untitled.
Saving it removes the snapshot, and a clean exit leaves nothing behind."""

import os
import signal

from harness import check, wait_for
from mainwindow import MainWindow
import recovery

TEXT = b"first line\r\n[b]second[/b] line"


def run(s):
    w = MainWindow.wait(s)
    w.start_text("first line")
    s.key("Return")
    s.type("[b]second[/b] line")
    recovery.wait_kept(s, TEXT)
    s.app.send_signal(signal.SIGKILL)
    s.wait_exit()

    s.start_program()
    recovery.answer(s, restore=True)
    w = MainWindow.wait(s)
    w.send_to_clipboard(TEXT)

    # Still unsaved: New asks first.
    s.key("ctrl+n")
    box = s.wait_for_window(title="開啟新檔-確認視窗", exclude=(w.wid,))
    s.key("Escape")
    s.wait_gone(box)

    s.key("ctrl+s")
    dialog = s.wait_for_window(types=["DIALOG", "NORMAL"], exclude=[w.wid])
    s.wait_active(dialog)
    path = os.path.join(s.tmp, "restored.txt")
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)
    s.wait_title(w.wid, "Plumora 3.0--restored.txt")
    with open(path, "rb") as f:
        data = f.read()
    check(data == TEXT, f"the saved file holds {data!r}")
    wait_for("the snapshot to go after the save", lambda: not recovery.files(s), alive=s.check_alive)

    s.key("alt+F4")
    code = s.wait_exit()
    check(code == 0, f"exit code {code}")
    check(not recovery.files(s), f"left behind: {recovery.files(s)}")
