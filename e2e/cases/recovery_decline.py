"""Declining the offered text deletes its snapshot: the start is the usual
untitled, empty one, and the next start asks nothing. Closing with changed
text after the question leaves nothing behind either."""

import signal

from harness import check, wait_for
from mainwindow import MainWindow
import recovery


def run(s):
    w = MainWindow.wait(s)
    w.start_text("not wanted")
    w.send_to_clipboard(b"not wanted")
    s.app.send_signal(signal.SIGHUP)
    check(s.wait_exit() == 0, "exit code after SIGHUP")
    check(len(recovery.snapshots(s)) == 1, f"kept: {recovery.files(s)}")

    s.start_program()
    recovery.answer(s, restore=False)
    w = MainWindow.wait(s)
    check(not recovery.files(s), f"left after declining: {recovery.files(s)}")
    w.click_editor()
    s.type("x")
    w.send_to_clipboard(b"x")  # the editor area was empty

    w.start_text("typed, then let go")
    recovery.wait_kept(s, b"typed, then let go")
    s.key("alt+F4")
    box = s.wait_for_window(title="關閉程式-確認視窗", exclude=(w.wid,))
    s.key("Return")
    check(s.wait_exit() == 0, "exit code after closing")
    check(not recovery.files(s), f"left after closing: {recovery.files(s)}")

    # Nothing to offer: the start is the ordinary one.
    s.start_program()
    w = MainWindow.wait(s)
    check(len([x for x in s.program_windows() if s.window_name(x) == recovery.RESTORE_CAPTION]) == 0,
          "a restore question at a clean start")
    s.key("alt+F4")
    check(s.wait_exit() == 0, "exit code of a clean exit")
    check(not recovery.files(s), f"left after a clean exit: {recovery.files(s)}")
