"""Snapshots of unsaved text as the program keeps them in its state folder,
and the question with which a later start offers them back."""

import os
import urllib.parse

from harness import wait_for

RESTORE_CAPTION = "復原未存檔的文字"


def parse(data):
    """(text bytes, file path or None, taken) of a snapshot file's contents,
    or None when they are no whole snapshot."""
    header, sep, body = data.partition(b"\n\n")
    lines = header.split(b"\n")
    # The document's form ("form big5", "form utf-8 bom lf", ...) stands
    # before the size.
    if len(lines) == 5 and lines[3].startswith(b"form "):
        del lines[3]
    if not sep or len(lines) != 4 or lines[0] != b"PLUMORA-SNAPSHOT 1" or not lines[3].startswith(b"bytes "):
        return None
    if int(lines[3][6:]) != len(body):
        return None
    path = None
    if lines[2].startswith(b"file "):
        path = urllib.parse.unquote(lines[2][5:].decode("ascii"))
    return body, path, lines[1][6:].decode("ascii")


def files(s, folder=None):
    """Every file in the state folder, or in `folder` (none when it does not
    exist)."""
    folder = folder or s.state_folder()
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def snapshots(s, folder=None):
    """The parsed snapshots in the state folder, or in `folder`."""
    folder = folder or s.state_folder()
    found = []
    for name in files(s, folder):
        if name.endswith(".snapshot"):
            with open(os.path.join(folder, name), "rb") as f:
                found.append(parse(f.read()))
    return found


def wait_kept(s, text, path=None, timeout=15.0, folder=None):
    """Waits until a snapshot holds exactly `text` (bytes) for `path`."""
    return wait_for(f"a snapshot holding {text!r}",
                    lambda: any(x and x[0] == text and x[1] == path for x in snapshots(s, folder)),
                    timeout=timeout, alive=s.check_alive)


def answer(s, restore):
    """Waits for the restore question at start and restores (Return: OK,
    the default button) or declines (Escape: Cancel)."""
    box = s.wait_for_window(title=RESTORE_CAPTION, timeout=20)
    s.wait_active(box)
    s.key("Return" if restore else "Escape")
    s.wait_gone(box)
    return box


OPEN_CAPTION = "開啟舊檔-確認視窗"
CLOSE_CAPTION = "關閉程式-確認視窗"


def kill_with_unsaved_text(s, typed):
    """Types `typed` (ASCII) into a fresh untitled document, waits until a
    snapshot keeps it and kills the program with SIGKILL."""
    from mainwindow import MainWindow
    import signal
    w = MainWindow.wait(s)
    w.start_text(typed)
    wait_kept(s, typed.encode())
    s.app.send_signal(signal.SIGKILL)
    s.wait_exit()


def restart_with_file(s, name, contents):
    """Writes `contents` into `name` in the home folder and starts the program
    again with it on the command line, as a file manager does after a crash;
    the restore question is answered with OK. Returns the open question that
    must follow: the restored text is unsaved."""
    import os
    with open(os.path.join(s.env["HOME"], name), "wb") as f:
        f.write(contents)
    s.start_program([name])
    answer(s, restore=True)
    box = s.wait_for_window(title=OPEN_CAPTION, timeout=20)
    s.wait_active(box)
    return box


TWO_GB = 2 << 30
# Entries a hostile or broken state folder may hold: all but the last are
# put aside by a start, the last is a valid snapshot of a sparse 2 GB text.
HOSTILE_PUT_ASIDE = ["10-0000aaaa.snapshot", "11-0000bbbb.snapshot", "12-0000cccc.snapshot",
                     "13-0000dddd.snapshot"]
HOSTILE_VALID = "14-0000eeee.snapshot"


def make_hostile_state_folder(home):
    """Makes the state folder in `home` with a FIFO named like a snapshot, a
    link to /dev/zero, 2 GB of sparse garbage, a folder and a valid snapshot
    of a sparse 2 GB text."""
    folder = os.path.join(home, ".local", "state", "plumora")
    os.makedirs(folder, mode=0o700)
    fifo, zero, garbage, sub = (os.path.join(folder, n) for n in HOSTILE_PUT_ASIDE)
    os.mkfifo(fifo, 0o600)
    os.symlink("/dev/zero", zero)
    with open(garbage, "wb") as f:
        f.write(b"\x00\xffnot a snapshot\n")
        f.truncate(TWO_GB)
    os.mkdir(sub)
    header = b"PLUMORA-SNAPSHOT 1\ntaken 2026-12-16T08:00:05.250Z\nuntitled\nbytes %d\n\n" % TWO_GB
    with open(os.path.join(folder, HOSTILE_VALID), "wb") as f:
        f.write(header)
        f.truncate(len(header) + TWO_GB)
    return folder
