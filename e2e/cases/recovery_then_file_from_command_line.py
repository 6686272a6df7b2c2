"""After a kill, `plumora other.txt` (a small file) first offers the unsaved
text back; restored, it is unsaved text like any other, so the file opens
only after the unsaved-text question. OK there opens the file as the open
command does, and the restored text's snapshot goes with it."""

from harness import check, wait_for
from mainwindow import MainWindow
import recovery

TYPED = "restored line"
OTHER = b"other file\r\n"


def run(s):
    recovery.kill_with_unsaved_text(s, TYPED)
    box = recovery.restart_with_file(s, "other.txt", OTHER)
    s.key("Return")
    s.wait_gone(box)
    w = MainWindow.wait(s, title="Plumora 3.0--other.txt")
    w.send_to_clipboard(OTHER)
    wait_for("the restored text's snapshot to go", lambda: not recovery.files(s), alive=s.check_alive)
    s.key("alt+F4")  # the file's text is unchanged: no question
    code = s.wait_exit()
    check(code == 0, f"exit code {code}")
