"""End-to-end harness: runs the real program on its own X server and drives it
from outside with real key and mouse events, the way a user would.

A Session starts Xvfb (a free display picked by the server itself), openbox,
optionally trayer, and the program, all with a private HOME and runtime
folder, and stops every one of them by PID when it ends, also after a failure
or a timeout. The helpers wait for conditions by polling with a deadline;
nothing relies on a fixed sleep long enough "for things to settle".

Only the standard library and the X command-line tools are used: xdotool
(keys, mouse, window search), xprop / xwininfo (window properties and
geometry), xclip (clipboard) and ImageMagick's import (screenshots, pixels).
"""

import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xclip", "import")

# Caption of a fresh, untitled document.
UNTITLED_CAPTION = "Plumora 3.0--未命名"


class E2EFailure(AssertionError):
    pass


class E2ETimeout(E2EFailure):
    pass


# The window manager's configuration (also used by bench/measure.py).
OPENBOX_RC = os.path.join(HERE, "openbox-rc.xml")


def die_with_parent():
    # If the harness itself is killed (a CTest timeout sends SIGKILL), the
    # kernel ends the X server, the window manager and the program with it.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_xvfb(log):
    """Starts Xvfb on a free display that the server picks itself, writing its
    output to the open file `log`; returns (the process, ":N") once the
    server accepts clients. No key auto-repeat: on a busy machine the release
    of a typed key can come late enough for the server to repeat the key."""
    read_fd, write_fd = os.pipe()
    proc = None
    try:
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", "+extension", "XTEST", "-r"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            pass_fds=(write_fd,), preexec_fn=die_with_parent)
        os.close(write_fd)
        write_fd = None
        # The server writes its display number once it accepts clients.
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise E2EFailure("Xvfb exited before reporting its display")
            number += chunk
    except BaseException:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        raise
    finally:
        os.close(read_fd)
        if write_fd is not None:
            os.close(write_fd)
    return proc, ":" + number.decode().strip()


def openbox_ready(xprop):
    """Whether openbox manages the screen, given a window manager's root
    properties as `xprop` runs it. openbox announces itself
    (_NET_SUPPORTING_WM_CHECK) before it is ready to manage windows; a window
    mapped in between can stay unmanaged and unmapped for good (seen with
    trayer's panel). Its client lists are published once it is ready."""
    return re.search(r"_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id # 0x[0-9a-f]+.*"
                     r"_NET_CLIENT_LIST_STACKING\(WINDOW\)",
                     xprop("-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING"), re.S)


def descendants(pid):
    """pid and every process below it (the browser engine's helpers)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: ppid follows the last ')'.
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def process_names(pids):
    """The command names of those processes that are still there."""
    names = []
    for p in pids:
        try:
            with open(f"/proc/{p}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


def wait_for_file(path, expected, alive=None):
    """Waits until the file at path holds exactly the bytes expected (a save
    under way), and fails with what it holds instead."""
    def holds():
        with open(path, "rb") as f:
            return f.read() == expected
    try:
        wait_for(f"{path} to be saved", holds, alive=alive)
    finally:
        with open(path, "rb") as f:
            data = f.read()
        check(data == expected, f"{path} holds {data!r}, expected {expected!r}")


def wait_for(what, probe, timeout=10.0, interval=0.05, alive=None):
    """Polls probe() until it returns a true value and returns that value.

    alive, when given, is called on every round and may raise (for instance
    when the program has died), so that a crash fails fast instead of as a
    timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        if alive:
            alive()
        last = probe()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise E2ETimeout(f"timed out after {timeout:.0f} s waiting for {what} (last seen: {last!r})")
        time.sleep(interval)


class Pixels:
    """A screenshot region as RGB triples, read from a binary PPM."""

    def __init__(self, x, y, width, height, data):
        self.x, self.y, self.width, self.height = x, y, width, height
        self._data = data

    def at(self, x, y):
        """Pixel at (x, y) relative to the region's top-left corner."""
        i = 3 * (y * self.width + x)
        return tuple(self._data[i:i + 3])

    def row(self, y):
        return [self.at(x, y) for x in range(self.width)]

    def crop(self, x, y, width, height):
        """A part of the region, (x, y) relative to its top-left corner."""
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise E2EFailure(f"crop {width}x{height}+{x}+{y} outside a {self.width}x{self.height} region")
        rows = [self._data[3 * ((y + r) * self.width + x):3 * ((y + r) * self.width + x + width)]
                for r in range(height)]
        return Pixels(self.x + x, self.y + y, width, height, b"".join(rows))

    def same_picture(self, other):
        """Same size and the same pixels (wherever on the screen they were taken)."""
        return (self.width, self.height, self._data) == (other.width, other.height, other._data)

    def ppm(self):
        return b"P6 %d %d 255\n" % (self.width, self.height) + self._data

    @staticmethod
    def parse(x, y, blob):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", blob)
        if not m:
            raise E2EFailure("screenshot is not a binary PPM")
        width, height, maxval = int(m.group(1)), int(m.group(2)), int(m.group(3))
        if maxval != 255:
            raise E2EFailure(f"unexpected PPM depth {maxval}")
        return Pixels(x, y, width, height, blob[m.end():m.end() + 3 * width * height])


class SessionManager:
    """The test session manager (sessionmanager.c, built beside the program):
    commands go to its standard input, and what its clients do comes back a
    line at a time (see the top of sessionmanager.c for both)."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        first = self.expect("SESSION_MANAGER ")
        self.address = first.split(" ", 1)[1]

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))

    def send(self, command):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def expect(self, prefix, timeout=10.0):
        """Waits for the next line that starts with `prefix`; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(left, 0.01))
            except queue.Empty:
                raise E2ETimeout(f"the session manager did not say {prefix!r} within {timeout:.0f} s; "
                                 f"it said {self.seen!r}") from None
            self.seen.append(line)
            if line.startswith(prefix):
                return line


class Session:
    """One run of the program on a private X server.

    Use as a context manager; on an exception a screenshot of the whole
    screen and the logs of the program and the X tools are saved into the
    artifacts folder and their paths printed."""

    def __init__(self, program, artifacts, name, tray=False, timeout=120.0, arguments=None, accessibility=False,
                 session_manager=False):
        missing = [t for t in REQUIRED_TOOLS + (("trayer",) if tray else ()) if not shutil.which(t)]
        if missing:
            raise E2EFailure("missing tools: " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")
        self.program = os.path.abspath(program)
        self.artifacts = os.path.abspath(artifacts)
        self.name = name
        self.tray = tray
        self.timeout = timeout
        # The program's command line after its name: a list, or a function
        # of the private home folder (made before the program starts) giving one.
        self.arguments = arguments
        # A private session bus on which the accessibility bus starts, and
        # the program's accessibility switched on, as under a screen reader.
        self.accessibility = accessibility
        # A desktop session manager (SessionManager) that the program joins.
        self.with_session_manager = session_manager
        self.session_manager = None
        self.bus = None
        self.tmp = None
        self.display = None
        self.env = None
        self.procs = []  # (label, Popen), stopped in reverse order
        self.tray_window = None  # trayer's panel, when a tray host runs
        self.app = None
        self.app_log = None
        self.exit_code = None

    # --- lifecycle -------------------------------------------------------------

    def __enter__(self):
        self._old_alarm = signal.signal(signal.SIGALRM, self._on_alarm)
        signal.setitimer(signal.ITIMER_REAL, self.timeout)
        try:
            self.tmp = tempfile.mkdtemp(prefix=f"plumora-e2e-{self.name}-")
            self._start_x()
            self._start_wm()
            if self.tray:
                self._start_tray()
            if self.accessibility:
                self._start_session_bus()
            if self.with_session_manager:
                self._start_session_manager()
            self._start_program()
        except BaseException:
            signal.setitimer(signal.ITIMER_REAL, 0)
            self._record_failure()
            self._stop_all()
            signal.signal(signal.SIGALRM, self._old_alarm)
            if self.tmp:
                shutil.rmtree(self.tmp, ignore_errors=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        signal.setitimer(signal.ITIMER_REAL, 0)
        try:
            if exc_type is not None:
                self._record_failure()
        finally:
            self._stop_all()
            signal.signal(signal.SIGALRM, self._old_alarm)
            # On a failure the logs worth keeping are in the artifacts folder by now.
            if self.tmp:
                shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _on_alarm(self, signum, frame):
        raise E2ETimeout(f"case {self.name} did not finish within {self.timeout:.0f} s")

    def _spawn(self, label, argv, log_name, **kw):
        log = open(os.path.join(self.tmp, log_name), "wb")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                env=kw.pop("env", self.env), preexec_fn=die_with_parent, **kw)
        log.close()
        self.procs.append((label, proc))
        return proc

    def _start_x(self):
        with open(os.path.join(self.tmp, "xvfb.log"), "wb") as log:
            try:
                proc, self.display = start_xvfb(log)
            except E2EFailure as e:
                raise E2EFailure(f"{e}: {self._read_log('xvfb.log')}") from None
        self.procs.append(("Xvfb", proc))

        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        # A clean environment: nothing of the caller's desktop (DISPLAY, its
        # session bus, Qt settings) leaks in. Without a session bus Qt's tray
        # icon uses the XEmbed system tray, which trayer hosts.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "TMPDIR": self.tmp,
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "NO_AT_BRIDGE": "1",
        }

    def _start_wm(self):
        self._spawn("openbox", ["openbox", "--sm-disable", "--config-file", OPENBOX_RC], "openbox.log")
        wait_for("openbox to manage the screen",
                 lambda: openbox_ready(lambda *args: self.x("xprop", *args, check=False)),
                 alive=self._check_helpers)

    def _start_tray(self):
        self._spawn("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                               "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "false",
                               "--transparent", "false"], "trayer.log")
        panel = wait_for("the trayer panel to be mapped",
                         lambda: self.x("xdotool", "search", "--onlyvisible", "--class", "trayer", check=False).split(),
                         alive=self._check_helpers)
        self.tray_window = int(panel[0])

    def _start_session_bus(self):
        socket = os.path.join(self.tmp, "runtime", "bus")
        # Its own process group, so that what it starts is stopped with it.
        self.bus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
                                        "--address=unix:path=" + socket], "dbus.log", start_new_session=True)
        wait_for("the session bus", lambda: os.path.exists(socket), alive=self._check_helpers)
        # The accessibility bus (at-spi-bus-launcher and its registry) is
        # started by the session bus when the program first asks for it, and
        # ends with it.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        self.env.pop("NO_AT_BRIDGE", None)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def _start_session_manager(self):
        program = os.path.join(os.path.dirname(self.program), "plumora_test_session_manager")
        log = open(os.path.join(self.tmp, "session-manager.log"), "wb")
        proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                env=self.env, preexec_fn=die_with_parent)
        log.close()
        self.procs.append(("session-manager", proc))
        self.session_manager = SessionManager(proc)
        self.env["SESSION_MANAGER"] = self.session_manager.address

    def start_tray_host(self):
        """Starts a tray host (trayer) now, for a case that begins without one."""
        if self.tray_window is None:
            self._start_tray()

    def stop_tray_host(self):
        """Ends the running tray host, as a desktop panel that exits would."""
        for i, (label, proc) in enumerate(self.procs):
            if label == "trayer":
                proc.terminate()
                proc.wait(timeout=5)
                del self.procs[i]
                break
        self.tray_window = None

    def _start_program(self):
        self.start_program()

    def start_program(self, arguments=None, env=None, prefix=(), cwd=None):
        """Starts the program, or another instance of it in the same session
        (same display and private home); the new process becomes `app`, the
        one that the waits and window searches speak of. Returns it.
        `arguments` (a list) stands for the case's ARGUMENTS this time; `env`
        for the session's environment, `prefix` is a command that runs the
        program (such as setpriv), `cwd` its working folder."""
        n = sum(1 for label, _ in self.procs if label.startswith("plumora"))
        label = "plumora" if n == 0 else f"plumora-{n + 1}"
        # The file dialogs start in the working folder: make it the private home.
        home = self.env["HOME"]
        if arguments is not None:
            args = list(arguments)
        else:
            args = self.arguments(home) if callable(self.arguments) else list(self.arguments or [])
        self.app = self._spawn(label, list(prefix) + [self.program] + args, label + ".log", start_new_session=True,
                               cwd=cwd or home, env=env or self.env)
        self.app_log = os.path.join(self.tmp, label + ".log")
        self.exit_code = None
        return self.app

    def state_folder(self):
        """Where the program keeps snapshots of unsaved text."""
        return os.path.join(self.env["XDG_STATE_HOME"], "plumora")

    def _check_helpers(self):
        for label, proc in self.procs:
            if not label.startswith("plumora") and proc.poll() is not None:
                raise E2EFailure(f"{label} exited with code {proc.returncode}: "
                                 + self._read_log(label.lower() + ".log"))

    def check_alive(self):
        """Raises when the program has exited; used by every wait."""
        self._check_helpers()
        if self.app is not None and self.app.poll() is not None:
            raise E2EFailure(f"the program exited with code {self.app.returncode}; its output:\n"
                             + self._read_log(os.path.basename(self.app_log)))

    def _read_log(self, name, limit=4000):
        try:
            with open(os.path.join(self.tmp, name), "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return "(no log)"
        return text[-limit:] if text else "(empty)"

    def _stop_all(self):
        signal.setitimer(signal.ITIMER_REAL, 0)
        for label, proc in reversed(self.procs):
            leads_group = label.startswith("plumora") or proc is self.bus
            if proc.poll() is not None:
                if leads_group:
                    self._end_group(proc.pid)
                continue
            try:
                if leads_group:
                    # The program leads its own process group: its helpers
                    # (the preview's browser engine) go with it.
                    os.killpg(proc.pid, signal.SIGTERM)
                else:
                    proc.terminate()
                proc.wait(timeout=5)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    if leads_group:
                        os.killpg(proc.pid, signal.SIGKILL)
                    else:
                        proc.kill()
                except ProcessLookupError:
                    pass
                proc.wait(timeout=5)
        self.procs = []

    @staticmethod
    def _end_group(pgid):
        # Whatever the program started and left behind when it ended by itself.
        try:
            os.killpg(pgid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            pass

    def _record_failure(self):
        if not self.tmp:
            return
        try:
            os.makedirs(self.artifacts, exist_ok=True)
            stamp = time.strftime("%Y%m%d-%H%M%S")
            base = os.path.join(self.artifacts, f"{self.name}-{stamp}")
            if self.display and any(label == "Xvfb" and p.poll() is None for label, p in self.procs):
                shot = base + ".png"
                if self.screenshot(shot):
                    print(f"screenshot: {shot}", flush=True)
            programs = sorted(n for n in os.listdir(self.tmp) if re.fullmatch(r"plumora(-\d+)?\.log", n))
            for log in programs + ["openbox.log", "xvfb.log", "trayer.log"]:
                src = os.path.join(self.tmp, log)
                if os.path.exists(src) and os.path.getsize(src):
                    dst = f"{base}-{log}"
                    shutil.copyfile(src, dst)
                    print(f"log: {dst}", flush=True)
        except Exception as e:  # a failure report must never hide the failure
            print(f"(could not save failure artifacts: {e})", flush=True)

    # --- X tools ----------------------------------------------------------------

    def x(self, *argv, check=True, timeout=10, binary=False, input=None):
        """Runs an X client tool against the session's display; returns stdout."""
        r = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout, input=input)
        if check and r.returncode != 0:
            raise E2EFailure(f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
        return r.stdout if binary else r.stdout.decode("utf-8", "replace")

    def screenshot(self, path):
        r = subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True, timeout=20)
        return r.returncode == 0

    def keep_picture(self, pixels, label):
        """Saves a region read earlier into the artifacts folder as a PNG, for
        a failure report of a picture comparison; returns its path."""
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{self.name}-{time.strftime('%Y%m%d-%H%M%S')}-{label}.png")
        subprocess.run(["convert", "ppm:-", path], input=pixels.ppm(), capture_output=True, timeout=20)
        print(f"picture: {path}", flush=True)
        return path

    def window_pixels(self, wid):
        """A window's own area as the screen shows it; quicker than pixels()
        for a small window, as only the window is read."""
        blob = self.x("import", "-window", str(wid), "-depth", "8", "ppm:-", binary=True, timeout=20)
        g = self.geometry(wid)
        return Pixels.parse(g["x"], g["y"], blob)

    def pixels(self, x, y, width, height):
        """The screen's pixels in a rectangle given in root coordinates."""
        blob = self.x("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                      "-depth", "8", "ppm:-", binary=True, timeout=20)
        return Pixels.parse(x, y, blob)

    # --- windows ---------------------------------------------------------------

    def program_windows(self):
        """Mapped top-level windows of the program (main window, dialogs, popups, tooltips)."""
        out = self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), check=False)
        return [int(w) for w in out.split()]

    def window_name(self, wid):
        """The window's title as UTF-8 text; empty for a window gone meanwhile."""
        return self.x("xdotool", "getwindowname", str(wid), check=False).rstrip("\n")

    def window_types(self, wid):
        out = self.x("xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE", check=False)
        return re.findall(r"_NET_WM_WINDOW_TYPE_(\w+)", out)

    def active_window(self):
        out = self.x("xdotool", "getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def geometry(self, wid):
        """Absolute position and size of a window's own area (inside the frame)."""
        out = self.x("xwininfo", "-id", str(wid))
        fields = {}
        for key, name in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"),
                          ("Width", "width"), ("Height", "height")):
            m = re.search(rf"{key}:\s+(-?\d+)", out)
            if not m:
                raise E2EFailure(f"xwininfo gave no {key} for window {wid}")
            fields[name] = int(m.group(1))
        return fields

    def is_override_redirect(self, wid):
        """True for windows the window manager leaves alone: menus, tooltips, drop-down lists."""
        out = self.x("xwininfo", "-id", str(wid), check=False)
        return "Override Redirect State: yes" in out

    def map_state(self, wid):
        """"IsViewable", "IsUnMapped" or "IsUnviewable"; None for a window gone meanwhile."""
        m = re.search(r"Map State: (\w+)", self.x("xwininfo", "-id", str(wid), check=False))
        return m.group(1) if m else None

    def wm_state(self, wid):
        """The ICCCM WM_STATE the window manager keeps on a client window:
        "Normal", "Iconic", or None when it is withdrawn (not managed)."""
        m = re.search(r"window state: (\w+)", self.x("xprop", "-id", str(wid), "WM_STATE", check=False))
        return m.group(1) if m and m.group(1) != "Withdrawn" else None

    def net_wm_state(self, wid):
        """The _NET_WM_STATE atoms of a window, without the prefix (such as "HIDDEN")."""
        out = self.x("xprop", "-id", str(wid), "_NET_WM_STATE", check=False)
        return set(re.findall(r"_NET_WM_STATE_(\w+)", out))

    def client_list(self):
        """The windows the window manager lists for taskbars (_NET_CLIENT_LIST)."""
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def ancestors(self, wid):
        """The window's parent, its parent's parent and so on up to the root window."""
        chain = []
        while True:
            m = re.search(r"Parent window id: (0x[0-9a-f]+)", self.x("xwininfo", "-children", "-id", str(wid),
                                                                      check=False))
            if not m or int(m.group(1), 16) == 0:
                return chain
            wid = int(m.group(1), 16)
            chain.append(wid)

    def wait_for_window(self, title=None, types=None, exclude=(), timeout=15.0):
        """Waits for a mapped, managed window of the program (the main window,
        a dialog), by exact title and/or window type (such as "DIALOG"), and
        returns its id."""
        def probe():
            for wid in self.program_windows():
                # Popups and tooltips are no windows of their own for this.
                if wid in exclude or self.is_override_redirect(wid):
                    continue
                if title is not None and self.window_name(wid) != title:
                    continue
                if types is not None and not set(types) & set(self.window_types(wid)):
                    continue
                return wid
            return None
        what = "a window" + (f" titled {title!r}" if title is not None else "") + \
               (f" of type {'/'.join(types)}" if types else "")
        return wait_for(what, probe, timeout=timeout, alive=self.check_alive)

    def wait_for_popup(self, exclude=(), timeout=10.0):
        """Waits for a new override-redirect window of the program (a popup
        menu or list; Qt marks popup menus with the NORMAL window type, so the
        type does not tell them apart) and returns its id."""
        def probe():
            for wid in self.program_windows():
                if wid not in exclude and self.is_override_redirect(wid):
                    return wid
            return None
        return wait_for("a popup window", probe, timeout=timeout, alive=self.check_alive)

    def wait_for_tooltip(self, exclude=(), timeout=10.0):
        """Waits for a new tooltip window of the program (window type
        TOOLTIP: tooltips and balloon messages) and returns its id."""
        def probe():
            for wid in self.program_windows():
                if wid not in exclude and "TOOLTIP" in self.window_types(wid):
                    return wid
            return None
        return wait_for("a tooltip window", probe, timeout=timeout, alive=self.check_alive)

    def wait_active(self, wid, timeout=10.0):
        wait_for(f"window {wid:#x} to become active", lambda: self.active_window() == wid,
                 timeout=timeout, alive=self.check_alive)

    def wait_title(self, wid, title, timeout=10.0):
        wait_for(f"the title {title!r}", lambda: self.window_name(wid) == title,
                 timeout=timeout, alive=self.check_alive)

    def wait_gone(self, wid, timeout=10.0):
        wait_for(f"window {wid:#x} to disappear", lambda: wid not in self.program_windows(),
                 timeout=timeout, alive=self.check_alive)

    # --- input -------------------------------------------------------------------

    def key(self, *keys):
        """Presses key combinations in turn, such as key("ctrl+a", "F12")."""
        self.check_alive()
        self.x("xdotool", "key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        self.check_alive()
        self.x("xdotool", "type", "--clearmodifiers", "--delay", "30", text, timeout=30)

    def click(self, x, y, button=1, repeat=1):
        """Clicks at a root position; the pointer stays there."""
        self.check_alive()
        self.move_pointer(x, y)
        self.x("xdotool", "click", "--repeat", str(repeat), "--delay", "60", str(button))

    def pointer(self):
        out = self.x("xdotool", "getmouselocation", "--shell")
        return int(re.search(r"X=(-?\d+)", out).group(1)), int(re.search(r"Y=(-?\d+)", out).group(1))

    def move_pointer(self, x, y):
        # "mousemove --sync" waits for a motion event, which never comes when
        # the pointer is there already.
        if self.pointer() != (x, y):
            self.x("xdotool", "mousemove", "--sync", str(x), str(y))

    # --- clipboard ---------------------------------------------------------------

    def clipboard(self, selection="clipboard"):
        """The text of the clipboard (or of the "primary" selection) as bytes,
        or None while nobody offers text."""
        r = subprocess.run(["xclip", "-selection", selection, "-o", "-target", "UTF8_STRING"],
                           env=self.env, capture_output=True, timeout=10)
        return r.stdout if r.returncode == 0 else None

    def wait_clipboard(self, predicate, what, timeout=10.0, selection="clipboard"):
        """Waits until predicate(clipboard bytes) holds; returns the bytes."""
        seen = [None]

        def probe():
            data = self.clipboard(selection)
            seen[:] = [data]
            return data is not None and predicate(data)
        try:
            wait_for(what, probe, timeout=timeout, alive=self.check_alive)
        except E2ETimeout as e:
            raise E2EFailure(f"{e}; the {selection} selection holds {seen[0]!r}") from None
        return seen[0]

    # --- program exit ------------------------------------------------------------

    def wait_exit(self, timeout=15.0):
        """Waits for the program to end by itself and returns its exit code."""
        try:
            self.exit_code = self.app.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            titles = [self.window_name(w) for w in self.program_windows()]
            raise E2ETimeout(f"the program did not exit within {timeout:.0f} s; "
                             f"its windows on screen: {titles}") from None
        return self.exit_code
