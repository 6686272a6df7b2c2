"""Whatever lies in the state folder, the start is prompt and the program
answers: a FIFO named like a snapshot, a link to /dev/zero, a folder, 2 GB
of sparse garbage and a valid snapshot of a sparse 2 GB text. The restore
question comes for the valid one (asked on its header alone), the rest is
put aside into unreadable/, and after the answer the window takes typing.
(The start used to block for good on the FIFO, and to read the 2 GB text
for over a minute before anything showed.)"""

import os
import time

from harness import check, wait_for
from mainwindow import UNTITLED_CAPTION, MainWindow
import recovery

# Far below the old freeze, with room for a loaded two-core machine.
DEADLINE = 20.0
STARTED = {}


def ARGUMENTS(home):
    recovery.make_hostile_state_folder(home)
    STARTED["at"] = time.monotonic()
    return []


def run(s):
    main = s.wait_for_window(title=UNTITLED_CAPTION, types=["NORMAL"], timeout=DEADLINE)
    box = s.wait_for_window(title=recovery.RESTORE_CAPTION, exclude=(main,),
                            timeout=max(1.0, DEADLINE - (time.monotonic() - STARTED["at"])))
    print(f"main window and restore question after {time.monotonic() - STARTED['at']:.2f} s", flush=True)
    s.wait_active(box)
    s.key("Escape")  # declined: its snapshot goes
    s.wait_gone(box)
    w = MainWindow.wait(s, timeout=DEADLINE)
    w.start_text("still answers")
    w.send_to_clipboard(b"still answers")

    folder = s.state_folder()
    aside = os.path.join(folder, "unreadable")
    valid = os.path.join(folder, recovery.HOSTILE_VALID)
    wait_for("the declined snapshot to go", lambda: not os.path.lexists(valid), alive=s.check_alive)
    for name in recovery.HOSTILE_PUT_ASIDE:
        check(os.path.lexists(os.path.join(aside, name)) and not os.path.lexists(os.path.join(folder, name)),
              f"{name} not put aside: {sorted(os.listdir(folder))}")
