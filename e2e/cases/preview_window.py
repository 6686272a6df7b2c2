"""F11 shows the preview window "網頁預覽" beside the main window; closing it
only hides it and the program goes on; F11 again shows it once more, one
window only, and the editor text is untouched."""

from harness import check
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
    previews = [x for x in s.program_windows() if s.window_name(x) == PREVIEW and not s.is_override_redirect(x)]
    check(len(previews) == 1, f"{len(previews)} preview windows are shown, expected one")
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    w.send_to_clipboard(b"[b]preview[/b]")
