"""The program in a desktop session (XSMP): a checkpoint of the session
("save session" without a logout) keeps the text in a snapshot at once and
the program goes on; a logout keeps it too, and the program ends, exit code
0, only when the manager says Die. The next start offers the text back."""

from harness import check
from mainwindow import MainWindow
import recovery

SESSION_MANAGER = True
TEXT = "kept through the session"
MORE = " and after the checkpoint"


def run(s):
    sm = s.session_manager
    sm.expect("client ")
    w = MainWindow.wait(s)
    w.start_text(TEXT)

    sm.send("save 0 any")  # a checkpoint
    sm.expect("save-done 1")
    kept = recovery.snapshots(s)
    check([k[0] for k in kept if k] == [TEXT.encode()], f"right after the checkpoint the snapshots hold {kept!r}")
    sm.send("complete")
    s.check_alive()
    s.type(MORE)  # the program goes on, and takes typing
    w.send_to_clipboard((TEXT + MORE).encode())

    sm.send("save 1 any")  # a logout
    sm.expect("save-done 1")
    s.check_alive()  # until the manager says Die
    sm.send("die")
    code = s.wait_exit()
    check(code == 0, f"exit code {code}")
    kept = recovery.snapshots(s)
    check([k[0] for k in kept if k] == [(TEXT + MORE).encode()], f"after the logout the snapshots hold {kept!r}")
