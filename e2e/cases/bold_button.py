"""A word selected with the keyboard and the bold button: the word is wrapped in
[b] and [/b], the caret stands after the closing tag and the editor area
keeps the focus (toolbar buttons never take it)."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.start_text("hello world")
    s.key("ctrl+shift+Left")
    w.click(w.format_button("bold"))
    s.type("!")
    w.send_to_clipboard(b"hello [b]world[/b]!")
