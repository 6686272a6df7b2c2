"""F12 with the focus in a combo box puts the editor area's whole text on the
clipboard, line breaks as CR LF, and the combo box does not act on it."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.start_text("first line")
    s.key("Return")
    s.type("second")
    s.key("Home")  # the caret in the middle of the text, nothing selected
    w.click(w.combo_text_field("colour"))
    w.send_to_clipboard(b"first line\r\nsecond")
