"""With the font box's list dropped down, the main menu's shortcuts still
come first: F12 sends the editor area's text to the clipboard and
Ctrl+Delete empties the editor area, and the list closes for the command."""

from mainwindow import MainWindow


def open_font_list(s, w):
    # A click only places the cursor in the field; F4 drops the list down.
    w.click(w.combo_text_field("font"))
    before = set(s.program_windows())
    s.key("F4")
    return s.wait_for_popup(exclude=before)


def run(s):
    w = MainWindow.wait(s)
    w.start_text("hello")

    popup = open_font_list(s, w)
    w.send_to_clipboard(b"hello")
    s.wait_gone(popup)

    popup = open_font_list(s, w)
    s.key("ctrl+Delete")
    s.wait_gone(popup)
    # Typed into the emptied editor area, "bye" is its whole text.
    w.click_editor()
    s.type("bye")
    w.send_to_clipboard(b"bye")
