"""F11 shows the preview window "網頁預覽" beside the main window; closing it
only hides it and the program goes on; F11 again shows it once more, one
window only, and the editor text is untouched."""

from harness import wait_for
from mainwindow import MainWindow

PREVIEW = "網頁預覽"


def run(s):
    w = MainWindow.wait(s)
    w.start_text("[b]preview[/b]")
    s.key("F11")
    first = s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    s.key("alt+F4")
    s.wait_gone(first)
    s.check_alive()
    s.wait_title(w.wid, "Plumora 3.0--未命名")
    s.key("F11")
    again = s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    # Only ever one preview window is on the screen.
    def previews():
        return [x for x in s.program_windows()
                if not s.is_override_redirect(x) and s.window_name(x) == PREVIEW]
    wait_for("exactly one preview window", lambda: len(previews()) == 1, alive=s.check_alive)
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    w.send_to_clipboard(b"[b]preview[/b]")
