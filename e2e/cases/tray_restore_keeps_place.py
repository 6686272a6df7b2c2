"""A main window the user has moved comes back from the tray where it was
left: moved to 301,270, minimised (hiding it), and brought back by a click on
the tray icon, it stands at 301,270 again, also the second time round."""

from harness import E2EFailure, E2ETimeout, wait_for
from mainwindow import MainWindow, TrayIcon

TRAY = True


def run(s):
    w = MainWindow.wait(s)
    icon = TrayIcon.wait(s)
    s.x("xdotool", "windowmove", str(w.wid), "301", "270")
    placed = wait_for("the main window to move", lambda: (g := s.geometry(w.wid))["y"] > 200 and g,
                      alive=s.check_alive)
    for round in range(2):
        w.round_trip_through_tray(icon)
        # The window manager may place it first and move it after: the last
        # word is where it stays.
        try:
            wait_for("the main window where it was left", lambda: s.geometry(w.wid) == placed, timeout=3,
                     alive=s.check_alive)
        except E2ETimeout:
            raise E2EFailure(f"round {round + 1}: back at {s.geometry(w.wid)}, left at {placed}")
