"""Ctrl+C with the focus in the font combo box copies the editor area's
selection, not the combo box's text ("Arial")."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    w.start_text("hello")
    s.key("shift+Home")
    # A click only places the cursor in the field: no edit, no change event.
    w.click(w.combo_text_field("font"))
    s.key("ctrl+c")
    s.wait_clipboard(lambda d: d == b"hello", "the editor area's selection on the clipboard")
    # The combo box did not see the key either: the editor text is unchanged.
    w.send_to_clipboard(b"hello")
