"""`plumora MISSING`: the open command's error box, titled with the program's
title, and the untitled document behind it."""

import os

from harness import UNTITLED_CAPTION, check


def ARGUMENTS(home):
    return [os.path.join(home, "missing.txt")]


def run(s):
    # The box takes the focus from the main window.
    main = s.wait_for_window(title=UNTITLED_CAPTION, types=["NORMAL"])
    box = s.wait_for_window(title="Plumora 3.0", exclude=[main])
    s.wait_active(box)
    s.key("Return")
    s.wait_gone(box)
    check(s.window_name(main) == UNTITLED_CAPTION, f"caption {s.window_name(main)!r} after a failed open")
