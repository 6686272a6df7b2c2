"""When no snapshot can be kept (a file stands where the state folder
should be), the end of the session does not lose the text silently: a
checkpoint goes by without a question, but a logout asks the unsaved-text
question "未存檔！是否繼續？" through the session manager. Cancel there
cancels the logout and the program goes on with its text; OK lets it end."""

import os

from harness import check
from mainwindow import MainWindow
import recovery

SESSION_MANAGER = True
TEXT = "nowhere to keep this"


def ARGUMENTS(home):
    state = os.path.join(home, ".local", "state")
    os.makedirs(state)
    with open(os.path.join(state, "plumora"), "wb") as f:
        f.write(b"not a folder")
    return []


def logout_question(s, w):
    sm = s.session_manager
    sm.send("save 1 any")
    sm.expect("interact-request normal")
    sm.send("interact")
    box = s.wait_for_window(title=recovery.CLOSE_CAPTION, exclude=(w.wid,))
    s.wait_active(box)
    return box


def run(s):
    sm = s.session_manager
    sm.expect("client ")
    w = MainWindow.wait(s)
    w.start_text(TEXT)

    sm.send("save 0 any")  # a checkpoint: nothing to cancel, nothing to ask
    sm.expect("save-done 0")
    sm.send("complete")
    s.check_alive()

    box = logout_question(s, w)
    s.key("Escape")
    s.wait_gone(box)
    sm.expect("interact-done 1")  # the logout is cancelled
    sm.expect("save-done 0")
    sm.send("cancelled")
    s.check_alive()
    w.send_to_clipboard(TEXT.encode())

    box = logout_question(s, w)
    s.key("Return")
    s.wait_gone(box)
    sm.expect("interact-done 0")
    sm.expect("save-done 1")
    sm.send("die")
    code = s.wait_exit()
    check(code == 0, f"exit code {code}")
