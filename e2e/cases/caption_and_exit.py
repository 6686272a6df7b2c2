"""The caption of a fresh start names the untitled document, and closing the
main window with unchanged text ends the program with exit code 0."""

from harness import UNTITLED_CAPTION, check
from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    title = w.title()
    check(title == UNTITLED_CAPTION, f"caption after start is {title!r}, expected {UNTITLED_CAPTION!r}")
    # Alt+F4 is the window manager's close: the program gets WM_DELETE_WINDOW.
    s.key("alt+F4")
    code = s.wait_exit()
    check(code == 0, f"the program exited with code {code} after its main window was closed")
