"""Without a tray host the main window is never lost: started with no
notification area, minimising leaves it an ordinary minimised window on the
taskbar (with hiding on, the start state). When trayer starts, the program's
icon docks in it and minimising takes the window off the taskbar. When trayer
ends while the window is hidden, the window comes back with its text."""

from mainwindow import MainWindow, TrayIcon


def run(s):
    w = MainWindow.wait(s)
    w.start_text("not lost")

    w.minimise()
    w.wait_iconic()
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    w.wait_shown()

    s.start_tray_host()
    TrayIcon.wait(s)
    w.minimise()
    w.wait_withdrawn()

    s.stop_tray_host()
    w.wait_shown()
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    s.wait_active(w.wid)
    w.send_to_clipboard(b"not lost")
