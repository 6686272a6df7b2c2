"""Ctrl+plus, Ctrl+minus, Ctrl+= and an Alt chord that is no command type
nothing into the editor area."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.start_text("ab")
    s.key("ctrl+plus", "ctrl+minus", "ctrl+equal", "ctrl+shift+plus", "alt+q")
    s.type("c")
    w.send_to_clipboard(b"abc")
