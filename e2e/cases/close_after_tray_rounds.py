"""Changed text is never lost to a close after the window has been through the
tray: the text is typed; the main window is minimised into the tray and
brought back by a click on the icon; with hiding off (F9) minimised and
brought back by a click; with hiding on again minimised and brought back by a
double click; the help window is opened with Alt+H, A; the icon is clicked
while the main window is up; the main window is activated and Alt+F4 pressed.
The close question must come, and Cancel must leave the program running with
its text."""

from harness import check
from mainwindow import MainWindow, TrayIcon

TRAY = True

CLOSE_CAPTION = "關閉程式-確認視窗"
HELP_CAPTION = "說明"


def run(s):
    w = MainWindow.wait(s)
    icon = TrayIcon.wait(s)
    w.start_text("keep me")

    w.minimise()
    w.wait_withdrawn()
    icon.click()
    w.wait_shown()
    s.wait_active(w.wid)

    s.key("F9")
    w.minimise()
    w.wait_iconic()
    icon.click()
    w.wait_shown()
    s.wait_active(w.wid)

    s.key("F9")
    w.minimise()
    w.wait_withdrawn()
    s.click(*icon.centre(), repeat=2)
    w.wait_shown()
    s.wait_active(w.wid)

    s.key("alt+h", "a")
    help_window = s.wait_for_window(title=HELP_CAPTION, exclude=(w.wid,))
    s.wait_active(help_window)

    icon.click()
    w.wait_shown()
    s.wait_active(w.wid)
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    s.wait_active(w.wid)

    s.key("alt+F4")
    box = s.wait_for_window(title=CLOSE_CAPTION, exclude=(w.wid, help_window))
    s.key("Escape")
    s.wait_gone(box)
    s.check_alive()
    w.wait_shown()
    s.wait_active(w.wid)
    w.send_to_clipboard(b"keep me")
    check(s.app.poll() is None, "the program ended although the close question was cancelled")
