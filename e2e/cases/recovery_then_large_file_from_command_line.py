"""After a kill, `plumora other.txt` with a file large enough to go into the
editor in parts (more than the 2 MB load slice): the restore question comes
first, then the unsaved-text question for the file; cancelled, the restored
text stays in the editor, untitled and unsaved, and its snapshot stays."""

from harness import UNTITLED_CAPTION, check
from mainwindow import MainWindow
import recovery

TYPED = "restored line"
LINE = b"a line of the large file, 0123456789\r\n"
LARGE = LINE * ((2 << 20) // len(LINE) + 2)


def run(s):
    recovery.kill_with_unsaved_text(s, TYPED)
    box = recovery.restart_with_file(s, "other.txt", LARGE)
    s.key("Escape")
    s.wait_gone(box)
    w = MainWindow.wait(s, title=UNTITLED_CAPTION)
    w.send_to_clipboard(TYPED.encode())
    kept = recovery.snapshots(s)
    check(len(kept) == 1 and kept[0] and kept[0][0] == TYPED.encode(), f"snapshots: {kept!r}")
    # Still unsaved: closing asks.
    s.key("alt+F4")
    box = s.wait_for_window(title=recovery.CLOSE_CAPTION, exclude=(w.wid,))
    s.key("Escape")
    s.wait_gone(box)
    s.check_alive()
    check(len(recovery.snapshots(s)) == 1, "the snapshot went after the cancelled close")
