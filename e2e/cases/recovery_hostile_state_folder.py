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

TWO_GB = 2 << 30
# Far below the old freeze, with room for a loaded two-core machine.
DEADLINE = 20.0
STARTED = {}
PUT_ASIDE = ["10-0000aaaa.snapshot", "11-0000bbbb.snapshot", "12-0000cccc.snapshot", "13-0000dddd.snapshot"]
VALID = "14-0000eeee.snapshot"


def ARGUMENTS(home):
    folder = os.path.join(home, ".local", "state", "plumora")
    os.makedirs(folder, mode=0o700)
    fifo, zero, garbage, sub = (os.path.join(folder, n) for n in PUT_ASIDE)
    os.mkfifo(fifo, 0o600)
    os.symlink("/dev/zero", zero)
    with open(garbage, "wb") as f:
        f.write(b"\x00\xffnot a snapshot\n")
        f.truncate(TWO_GB)
    os.mkdir(sub)
    header = b"PLUMORA-SNAPSHOT 1\ntaken 2026-12-16T08:00:05.250Z\nuntitled\nbytes %d\n\n" % TWO_GB
    with open(os.path.join(folder, VALID), "wb") as f:
        f.write(header)
        f.truncate(len(header) + TWO_GB)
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
    wait_for("the declined snapshot to go", lambda: not os.path.lexists(os.path.join(folder, VALID)),
             alive=s.check_alive)
    for name in PUT_ASIDE:
        check(os.path.lexists(os.path.join(aside, name)) and not os.path.lexists(os.path.join(folder, name)),
              f"{name} not put aside: {sorted(os.listdir(folder))}")
