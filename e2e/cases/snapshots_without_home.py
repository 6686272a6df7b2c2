"""Started without HOME by an ordinary user (a service, `env -i`, a broken
login), the program keeps its snapshots in the home folder that the password
database gives the user, never in a folder under "/". A user without any
home folder is not left to lose the text silently: the logout asks the
unsaved-text question. The program runs through setpriv as a user of its own
that only nss_wrapper's password file knows."""

import glob
import os
import shutil
import signal

from harness import E2EFailure, check
from mainwindow import MainWindow
import recovery

SESSION_MANAGER = True
WITH_HOME, WITHOUT_HOME = 4242, 4243  # neither in the system's password database
NSS_WRAPPER = next(iter(sorted(glob.glob("/usr/lib/*/libnss_wrapper.so"))), None)


def start_as(s, uid, passwd=None):
    """Starts the program as `uid` without HOME and without the XDG folders;
    with `passwd` (its home folder) the password database knows the user."""
    env = {k: v for k, v in s.env.items() if k != "HOME" and not k.startswith("XDG_")}
    runtime = os.path.join(s.tmp, f"runtime-{uid}")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.chown(runtime, uid, uid)
    env["XDG_RUNTIME_DIR"] = runtime
    env["TMPDIR"] = runtime
    if passwd:
        if not NSS_WRAPPER:
            raise E2EFailure("nss_wrapper missing (scripts/install-deps.sh installs libnss-wrapper)")
        for name, line in (("passwd", f"writer:x:{uid}:{uid}:Writer:{passwd}:/bin/sh\n"),
                           ("group", f"writer:x:{uid}:\n")):
            with open(os.path.join(s.tmp, name), "w") as f:
                f.write(line)
            env["NSS_WRAPPER_" + name.upper()] = os.path.join(s.tmp, name)
        env["LD_PRELOAD"] = NSS_WRAPPER
    return s.start_program([], env=env, cwd=runtime,
                           prefix=["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"])


def run(s):
    check(shutil.which("setpriv"), "setpriv missing")
    os.chmod(s.tmp, 0o711)  # the users reach their own folders in it
    sm = s.session_manager
    # The instance the session starts (as root) goes first: otherwise it may
    # keep the focus, and the window of the user started next never becomes
    # active.
    sm.expect("client ")
    MainWindow.wait(s)
    s.app.send_signal(signal.SIGKILL)
    s.wait_exit()

    # No home folder at all: no snapshot can be kept, so the logout asks.
    start_as(s, WITHOUT_HOME)
    sm.expect("client ")
    w = MainWindow.wait(s)
    w.start_text("nowhere to keep this")
    sm.send("save 1 any")
    sm.expect("interact-request normal")
    sm.send("interact")
    box = s.wait_for_window(title=recovery.CLOSE_CAPTION, exclude=(w.wid,))
    s.wait_active(box)
    s.key("Return")
    sm.expect("interact-done 0")
    sm.expect("save-done 1")
    sm.send("die")
    check(s.wait_exit() == 0, "exit code after the logout")

    # The password database's home folder holds the snapshot, and the next
    # start offers it back.
    home = os.path.join(s.tmp, "writer")
    os.makedirs(home)
    os.chown(home, WITH_HOME, WITH_HOME)
    folder = os.path.join(home, ".local", "state", "plumora")
    start_as(s, WITH_HOME, passwd=home)
    w = MainWindow.wait(s)
    w.start_text("kept without HOME")
    recovery.wait_kept(s, b"kept without HOME", folder=folder)
    s.app.send_signal(signal.SIGKILL)
    s.wait_exit()
    check(os.stat(folder).st_uid == WITH_HOME, "the state folder's owner")

    start_as(s, WITH_HOME, passwd=home)
    recovery.answer(s, restore=True)
    w = MainWindow.wait(s)
    w.send_to_clipboard(b"kept without HOME")
