"""F11 shows the preview window "網頁預覽" beside the main window; closing it
only hides it and the program goes on; F11 again shows it once more, one
window only, and the editor text is untouched."""

import time

from harness import wait_for
from mainwindow import MainWindow

PREVIEW = "網頁預覽"


def run(s):
    w = MainWindow.wait(s)
    w.start_text("[b]preview[/b]")

    def previews():
        return [x for x in s.program_windows()
                if not s.is_override_redirect(x) and s.window_name(x) == PREVIEW]

    s.key("F11")
    s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    # The window is made anew when the engine's view moves in: wait until one
    # preview window has stayed the same for a while, then close it once it
    # has the focus.
    seen = {"wid": None, "since": 0.0}

    def settled():
        found = previews()
        if len(found) != 1:
            seen["wid"] = None
            return None
        if found[0] != seen["wid"]:
            seen.update(wid=found[0], since=time.monotonic())
            return None
        return found[0] if time.monotonic() - seen["since"] >= 1.5 else None

    shown = wait_for("one preview window that stays", settled, timeout=60, alive=s.check_alive)
    s.x("xdotool", "windowactivate", "--sync", str(shown))
    s.wait_active(shown)
    s.key("alt+F4")
    wait_for("the preview window to close", lambda: not previews(), alive=s.check_alive)
    s.check_alive()
    s.wait_title(w.wid, "Plumora 3.0--未命名")
    s.key("F11")
    s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    # Only ever one preview window is on the screen.
    wait_for("exactly one preview window", lambda: len(previews()) == 1, alive=s.check_alive)
    s.x("xdotool", "windowactivate", "--sync", str(w.wid))
    w.send_to_clipboard(b"[b]preview[/b]")
