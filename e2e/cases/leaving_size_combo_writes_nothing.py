"""Moving the focus from the size combo box (where it is right after start)
into the editor area with a click is neither a pick nor an edit: the size
command must not run, so the editor area holds only what is typed there."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.click_editor()
    s.type("x")
    w.send_to_clipboard(b"x")
