"""Ctrl+S on an untitled document opens the save dialog; a name typed without
an extension gets ".txt", the file holds the text with CR LF line breaks and
the caption names the file."""

import os
import tempfile

from harness import check, wait_for
from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.start_text("first")
    s.key("Return")
    s.type("[b]post[/b]")
    s.key("ctrl+s")
    dialog = s.wait_for_window(types=["DIALOG", "NORMAL"], exclude=[w.wid])
    s.wait_active(dialog)

    folder = tempfile.mkdtemp(prefix="saved-", dir=s.tmp)
    # The dialog opens with the focus in its file name field; an absolute
    # path there names the folder too.
    s.type(os.path.join(folder, "post"))
    s.key("Return")
    s.wait_gone(dialog)

    path = os.path.join(folder, "post.txt")
    wait_for(f"{path} to be written", lambda: os.path.exists(path) and os.path.getsize(path) > 0,
             alive=s.check_alive)
    with open(path, "rb") as f:
        data = f.read()
    check(data == b"first\r\n[b]post[/b]", f"{path} holds {data!r}")
    check(os.listdir(folder) == ["post.txt"], f"the folder holds {os.listdir(folder)}")
    s.wait_title(w.wid, "Plumora 3.0--post.txt")
