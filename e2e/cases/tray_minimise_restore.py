"""With hiding on (the start state), minimising the main window takes it off the
taskbar: the window manager lets go of it (no WM_STATE, not in the
_NET_CLIENT_LIST that taskbars show) and it is unmapped. A left click on the
tray icon brings it back mapped, managed, listed and active, with its text
untouched. Twice, since the second round starts from a window that the tray
has brought back."""

from mainwindow import MainWindow, TrayIcon

TRAY = True

TEXT = b"first line\r\nsecond [b]line[/b]"


def run(s):
    w = MainWindow.wait(s)
    icon = TrayIcon.wait(s)
    w.start_text("first line")
    s.key("Return")
    s.type("second [b]line[/b]")
    for _ in range(2):
        w.round_trip_through_tray(icon)
        w.send_to_clipboard(TEXT)
        s.check_alive()
