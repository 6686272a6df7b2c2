#!/usr/bin/env python3
"""Whole-program measurements of Plumora next to a peer Qt editor (FeatherPad).

Each run starts its own X server (Xvfb, display picked by the server) and
openbox, runs the programs there with a private HOME, drives them with real X
input through xdotool, and stops everything by PID. Measured, 5 runs each:

  start-up          exec to the main window mapped with its first caption
                    (as the window manager shows it: its client list asked
                    every millisecond by an X client of the script's own)
  hostile start     (Plumora) the same with a hostile state folder (a FIFO
                    named like a snapshot, a link to /dev/zero, a folder,
                    2 GB of sparse garbage and a snapshot of a sparse 2 GB
                    text): exec until both the main window and the restore
                    question are mapped
  idle memory       VmRSS of the process once it has been idle for ~1 s
  open 20 / 100 MB  Ctrl+O, the path typed into the file dialog, Return, until
                    the caption names the file and the process is idle (its
                    CPU time stops growing); VmRSS then
  first preview     (Plumora) the 1 MB and the 20 MB post opened, then F11,
                    until the preview window is mapped, the browser engine's
                    processes have gone idle and the page shows something
                    (its pixels are not all one colour); in a further
                    instance (first run only, --probe-runs) the main window is
                    probed during the 20 MB preview: Ctrl+F must bring up the
                    find dialog, again and again until the page is shown
  first preview of  (Plumora) a 5 KB post (the first lines of the 1 MB post)
  a written post    opened in a fresh instance, a word typed at its end (the
                    writer at work), the process idle with every process
                    below it; then F11, timed as above. The memory then:
                    the program's VmRSS before the word and after it (the
                    engine warm), and the VmRSS of the engine's processes
  single lines      (both) the 100 KB, 1 MB, 5 MB and 50 MB single-line posts
                    (forum_longline_*.big5.txt, those present): opened as
                    above in a fresh instance, then Ctrl+End and a key,
                    until the process is idle again (the second key typed:
                    Plumora's first edit starts its preview engine)
  engine from file  the reference for the first preview: Qt WebEngine alone
                    (bench/engine_from_file, built beside the program) in a
                    fresh process, showing the 1 MB post's preview page from a
                    file, from exec until shown the same way

The peer runs under the zh_TW.BIG5 locale so that it reads the Big5 files
(the locale is generated with localedef when missing; FeatherPad and its
translations, featherpad-l10n, are installed with apt-get when missing).
Plumora runs under C.UTF-8 like the end-to-end tests: it reads CP950 by
itself.

Prints each figure's median, the ratio to the peer's and the goal, as a
Markdown table, and the machine. Only the standard library, libX11 (through
ctypes) and the X tools (Xvfb, openbox, xdotool, xprop, xwininfo, xwd) are
used.

    python3 bench/measure.py --program build/bin/plumora --corpus corpus
"""

import argparse
import ctypes
import json
import os
import platform
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

UNTITLED = "Plumora 3.0--未命名"
PREVIEW = "網頁預覽"
FIND = "尋找"
PEER = "featherpad"
PEER_LOCALE = "zh_TW.BIG5"
# The reference viewer's caption (bench/engine_from_file.cpp).
REFERENCE = "engine-from-file"
RESTORE = "復原未存檔的文字"

# What the end-to-end harness already does for its own runs: an X server on a
# display of its own, openbox with the same configuration, polling with a
# deadline, children that end with this script.
sys.path.insert(0, os.path.join(REPO, "e2e"))
from harness import (OPENBOX_RC, E2EFailure as Failure, E2ETimeout as Timeout,  # noqa: E402
                     descendants, die_with_parent, process_names, openbox_ready, start_xvfb, wait_for)
from recovery import make_hostile_state_folder  # noqa: E402


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- /proc ----------------------------------------------------------------------

def cpu_ns(pids):
    """CPU time used so far by all threads of the given processes, in ns."""
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tasks:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return total


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


# --- watching the screen without disturbing it ----------------------------------------

class WindowWatch:
    """An X client of the script's own (libX11 through ctypes), asked in turn
    about the window manager's client list: which windows a process has
    mapped, and their titles. Polling with xdotool starts a process every few
    milliseconds, each one a few milliseconds of CPU: on a 2-core machine that
    takes a good part of a core from the program whose start is timed."""

    _ANY_TYPE = 0
    _NORMAL_STATE = 1

    def __init__(self, display):
        x = ctypes.CDLL("libX11.so.6")
        c = ctypes
        x.XOpenDisplay.restype = c.c_void_p
        x.XOpenDisplay.argtypes = [c.c_char_p]
        x.XDefaultRootWindow.restype = c.c_ulong
        x.XDefaultRootWindow.argtypes = [c.c_void_p]
        x.XInternAtom.restype = c.c_ulong
        x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
        x.XGetWindowProperty.restype = c.c_int
        x.XGetWindowProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_long, c.c_long, c.c_int, c.c_ulong,
                                         c.POINTER(c.c_ulong), c.POINTER(c.c_int), c.POINTER(c.c_ulong),
                                         c.POINTER(c.c_ulong), c.POINTER(c.c_void_p)]
        x.XFree.argtypes = [c.c_void_p]
        x.XCloseDisplay.argtypes = [c.c_void_p]
        # A window gone between two questions is no error of the script's.
        handler = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p)(lambda display, event: 0)
        x.XSetErrorHandler.argtypes = [type(handler)]
        x.XSetErrorHandler(handler)
        self._handler = handler
        self._x = x
        self._d = x.XOpenDisplay(display.encode())
        if not self._d:
            raise Failure(f"cannot open display {display}")
        self._root = x.XDefaultRootWindow(self._d)
        self._atoms = {}

    def close(self):
        if self._d:
            self._x.XCloseDisplay(self._d)
            self._d = None

    def _atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._x.XInternAtom(self._d, name.encode(), 0)
        return self._atoms[name]

    def _property(self, window, name):
        """(format, bytes) of a property, or (0, b"") when there is none."""
        c = ctypes
        kind, fmt, count, after, data = c.c_ulong(), c.c_int(), c.c_ulong(), c.c_ulong(), c.c_void_p()
        if self._x.XGetWindowProperty(self._d, window, self._atom(name), 0, 1 << 16, 0, self._ANY_TYPE,
                                      c.byref(kind), c.byref(fmt), c.byref(count), c.byref(after),
                                      c.byref(data)) != 0 or not data.value:
            return 0, b""
        try:
            unit = {8: 1, 16: 2, 32: c.sizeof(c.c_long)}.get(fmt.value, 1)
            return fmt.value, c.string_at(data.value, count.value * unit)
        finally:
            self._x.XFree(data)

    def _longs(self, window, name):
        fmt, raw = self._property(window, name)
        if fmt != 32:
            return []
        size = ctypes.sizeof(ctypes.c_long)
        return [int.from_bytes(raw[i:i + size], sys.byteorder) for i in range(0, len(raw), size)]

    def title(self, window):
        fmt, raw = self._property(window, "_NET_WM_NAME")
        if not raw:
            fmt, raw = self._property(window, "WM_NAME")
        return raw.decode("utf-8", "replace")

    def shown(self, pid, title_regex):
        """The windows of process pid that the window manager shows (in the
        normal state) with a title matching title_regex."""
        found = []
        for window in self._longs(self._root, "_NET_CLIENT_LIST"):
            if self._longs(window, "_NET_WM_PID")[:1] != [pid]:
                continue
            if self._longs(window, "WM_STATE")[:1] != [self._NORMAL_STATE]:
                continue
            if re.search(title_regex, self.title(window)):
                found.append(window)
        return found


# --- one X session ------------------------------------------------------------------

class Session:
    """Xvfb and openbox of one run, and the programs started on them."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="plumora-measure-")
        self.procs = []  # (label, Popen), stopped in reverse order
        self.display = None
        self.env = None
        self.watch = None

    def __enter__(self):
        try:
            self._start_x()
            self._start_wm()
            self.watch = WindowWatch(self.display)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.watch:
            self.watch.close()
            self.watch = None
        for label, proc in reversed(self.procs):
            self._stop(proc, group=label.startswith("app:"))
        self.procs = []
        shutil.rmtree(self.tmp, ignore_errors=True)

    @staticmethod
    def _stop(proc, group):
        if proc.poll() is None:
            try:
                if group:
                    os.killpg(proc.pid, signal.SIGTERM)
                else:
                    proc.terminate()
                proc.wait(timeout=10)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    if group:
                        os.killpg(proc.pid, signal.SIGKILL)
                    else:
                        proc.kill()
                except ProcessLookupError:
                    pass
                proc.wait(timeout=10)
        elif group:
            # Whatever the program left behind in its group (engine helpers).
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass

    def _start_x(self):
        proc, self.display = start_xvfb(subprocess.DEVNULL)
        self.procs.append(("Xvfb", proc))
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "NO_AT_BRIDGE": "1",
            "LC_ALL": "C.UTF-8",
        }

    def _start_wm(self):
        self._spawn("openbox", ["openbox", "--sm-disable", "--config-file", OPENBOX_RC], self.env)
        wait_for("openbox to manage the screen",
                 lambda: openbox_ready(lambda *args: self.x("xprop", *args, check=False)), timeout=20)

    def _spawn(self, label, argv, env, cwd=None, group=False):
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env, cwd=cwd,
                                start_new_session=group, preexec_fn=die_with_parent)
        self.procs.append((label, proc))
        return proc

    def x(self, *argv, check=True, binary=False, timeout=30):
        r = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {r.stderr.decode(errors='replace')}")
        return r.stdout if binary else r.stdout.decode("utf-8", "replace")

    def start_program(self, name, argv, lang, prepare=None):
        """Starts a program with a private HOME (`prepare`, when given, is
        called with it first); returns an App."""
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        if prepare:
            prepare(home)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(self.env)
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "TMPDIR": home,
            "LANG": lang,
            "LC_ALL": lang,
        })
        started = time.monotonic()
        proc = self._spawn("app:" + name, argv, env, cwd=home, group=True)
        return App(self, name, proc, started)

    def stop_program(self, app):
        for i, (label, proc) in enumerate(self.procs):
            if proc is app.proc:
                self._stop(proc, group=True)
                del self.procs[i]
                return


# --- one program ------------------------------------------------------------------

class App:
    def __init__(self, session, name, proc, started):
        self.s = session
        self.name = name
        self.proc = proc
        self.started = started
        self.main = None

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"{self.name} exited with code {self.proc.returncode}")

    def windows(self, title=None):
        """Mapped windows of the program (by PID), optionally only those
        whose title matches the regular expression `title`. Titles are
        compared here: xdotool's own --name matching is unreliable with
        Chinese text."""
        out = self.s.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), check=False)
        wids = [int(w) for w in out.split()]
        if title is None:
            return wids
        return [w for w in wids if re.search(title, self.title(w))]

    def title(self, wid):
        return self.s.x("xdotool", "getwindowname", str(wid), check=False).rstrip("\n")

    def is_popup(self, wid):
        return "Override Redirect State: yes" in self.s.x("xwininfo", "-id", str(wid), check=False)

    def key(self, *keys):
        self.alive()
        self.s.x("xdotool", "key", "--clearmodifiers", *keys)

    def activate(self, wid):
        self.s.x("xdotool", "windowactivate", "--sync", str(wid), check=False)

    def click_centre(self, wid):
        """A click in the middle of the window: the text area, in either
        editor, so that keys go to the text and not to a toolbar's box."""
        out = self.s.x("xdotool", "getwindowgeometry", "--shell", str(wid))
        geo = dict(line.split("=", 1) for line in out.split() if "=" in line)
        x = int(geo["X"]) + int(geo["WIDTH"]) // 2
        y = int(geo["Y"]) + int(geo["HEIGHT"]) // 2
        self.s.x("xdotool", "mousemove", str(x), str(y), "click", "1")

    def wait_main(self, title_regex, timeout=60):
        """Seconds from exec to the main window mapped with its caption."""
        watch = self.s.watch
        wids = wait_for("the main window", lambda: watch.shown(self.proc.pid, title_regex), timeout,
                        interval=0.001, alive=self.alive)
        shown = time.monotonic()
        self.main = wids[0]
        return shown - self.started

    def wait_restore_question(self, timeout=60):
        """Seconds from exec until the main window and the restore question
        are both mapped."""
        watch, pid = self.s.watch, self.proc.pid
        wait_for("the main window and the restore question",
                 lambda: watch.shown(pid, "^" + re.escape(UNTITLED) + "$") and watch.shown(pid, "^" + RESTORE + "$"),
                 timeout, interval=0.001, alive=self.alive)
        return time.monotonic() - self.started

    def settle(self, since, quiet=0.6, timeout=600, include_children=False, ready=None):
        """Waits until the program's CPU time stops growing; returns the time
        its last busy moment ended (monotonic), never before `since`.

        Busy means more than 10 % of a core over a 25 ms slot (the caret's
        blinking stays far below). ready(), when given, must hold too; it is
        asked every slot until it holds, so that what it notes down (the
        moment a page first shows) is noted when it happens."""
        slot = 0.025
        threshold = 0.10 * slot * 1e9
        pids = lambda: descendants(self.proc.pid) if include_children else [self.proc.pid]
        last_busy = since
        prev = cpu_ns(pids())
        deadline = time.monotonic() + timeout
        is_ready = ready is None
        while True:
            time.sleep(slot)
            self.alive()
            now = time.monotonic()
            c = cpu_ns(pids())
            if c - prev > threshold:
                last_busy = now
            prev = c
            is_ready = is_ready or ready()
            if now - last_busy >= quiet and is_ready:
                return last_busy
            if now > deadline:
                raise Timeout(f"{self.name} did not go idle within {timeout:.0f} s")

    def idle_rss(self):
        """VmRSS after ~1 s idle."""
        self.settle(time.monotonic())
        time.sleep(1.0)
        return rss_mb(self.proc.pid)

    def open_file(self, path, timeout=600):
        """Ctrl+O, the path typed into the file dialog, Return; seconds until
        the caption names the file and the process is idle."""
        self.activate(self.main)
        before = set(self.windows())
        self.key("ctrl+o")
        dialog = wait_for("the file dialog",
                          lambda: [w for w in self.windows() if w not in before and not self.is_popup(w)],
                          30, interval=0.02, alive=self.alive)[0]
        self.settle(time.monotonic(), quiet=0.3)
        self.s.x("xdotool", "type", "--delay", "10", path)
        self.settle(time.monotonic(), quiet=0.3)
        # The file name box completes what is typed in a popup list; a
        # Return there only takes the completion, so close it first.
        for _ in range(3):
            popups = [w for w in self.windows() if w not in before and self.is_popup(w)]
            if not popups:
                break
            self.key("Escape")
            self.settle(time.monotonic(), quiet=0.2)
        if dialog not in self.windows():
            raise Failure("the file dialog closed before the path was confirmed")
        name = os.path.basename(path)
        t0 = time.monotonic()
        self.key("Return")
        titled = [None]

        def caption_names_file():
            if titled[0] is None and name in self.title(self.main):
                titled[0] = time.monotonic()
            return titled[0] is not None

        wait_for(f"the caption to name {name}", caption_names_file, timeout, interval=0.01, alive=self.alive)
        done = self.settle(t0, timeout=timeout)
        return max(done, titled[0]) - t0

    def preview(self, timeout=600):
        """F11; seconds until the preview window is mapped, the engine's
        processes are idle and the page shows something (its pixels are not
        all one colour). Returns (seconds, titles of other new windows such
        as error boxes, names of the engine's processes)."""
        before = set(self.windows())
        t0 = time.monotonic()
        self.key("F11")
        wait_for("the preview window", lambda: self.windows("^" + PREVIEW + "$"), timeout,
                 interval=0.01, alive=self.alive)
        mapped = time.monotonic()
        shown = [None]
        done = self.settle(t0, quiet=0.8, timeout=timeout, include_children=True,
                           ready=lambda: self._page_shows(shown))
        engine = process_names(descendants(self.proc.pid)[1:])
        return max(done, mapped, shown[0]) - t0, self._new_windows(before), engine

    def preview_responsiveness(self, timeout=600):
        """F11, then while the page loads the main window is asked for its
        find dialog again and again (Ctrl+F, Escape). Returns (the slowest
        answer in s, the number of probes, titles of other new windows)."""
        before = set(self.windows())
        self.key("F11")
        wait_for("the preview window", lambda: self.windows("^" + PREVIEW + "$"), timeout,
                 interval=0.01, alive=self.alive)
        shown = [None]
        responses = []
        deadline = time.monotonic() + timeout
        while True:
            responses.append(self.find_dialog_latency())
            for w in self.windows("^" + PREVIEW + "$"):
                self.activate(w)
            try:
                self.settle(time.monotonic(), quiet=0.8, timeout=1.5, include_children=True,
                            ready=lambda: self._page_shows(shown))
                break
            except Timeout:
                if time.monotonic() > deadline:
                    raise
        return max(responses), len(responses), self._new_windows(before)

    def _page_shows(self, shown, title=PREVIEW):
        # The window is made anew when the engine's view moves in: look it
        # up by its title every time.
        if shown[0] is None and any(not uniform(self.s, w) for w in self.windows("^" + re.escape(title) + "$")):
            shown[0] = time.monotonic()
        return shown[0] is not None

    def page_from_file(self, timeout=600):
        """(The reference viewer) seconds from exec until its window is mapped,
        its processes are idle and the page shows something."""
        wait_for("the viewer's window", lambda: self.windows("^" + REFERENCE + "$"), timeout,
                 interval=0.01, alive=self.alive)
        mapped = time.monotonic()
        shown = [None]
        done = self.settle(self.started, quiet=0.8, timeout=timeout, include_children=True,
                           ready=lambda: self._page_shows(shown, REFERENCE))
        return max(done, mapped, shown[0]) - self.started

    def _new_windows(self, before):
        titles = (self.title(w) for w in self.windows() if w not in before and not self.is_popup(w))
        return [t for t in titles if t not in (PREVIEW, FIND)]

    def find_dialog_latency(self):
        """Seconds from Ctrl+F in the main window to its find dialog "尋找"
        mapped (then hidden again with Escape)."""
        self.activate(self.main)
        t0 = time.monotonic()
        self.key("ctrl+f")
        dialog = wait_for("the find dialog", lambda: self.windows("^" + FIND + "$"), 120, interval=0.01,
                          alive=self.alive)[0]
        latency = time.monotonic() - t0
        self.activate(dialog)
        self.key("Escape")
        wait_for("the find dialog to close", lambda: not self.windows("^" + FIND + "$"), 30, alive=self.alive)
        return latency


def uniform(session, wid):
    """Whether every pixel of the window's area has one colour (xwd dump)."""
    blob = session.x("xwd", "-id", str(wid), "-silent", binary=True, check=False)
    if len(blob) < 100:
        return True
    h = struct.unpack(">25I", blob[:100])
    header_size, width, height, byte_order = h[0], h[4], h[5], h[7]
    bits_per_pixel, bytes_per_line, ncolors = h[11], h[12], h[19]
    data = blob[header_size + 12 * ncolors:]
    if bits_per_pixel != 32 or len(data) < bytes_per_line * height or width == 0:
        return True
    pad = 3 if byte_order == 0 else 0  # the unused byte of a 24-bit pixel
    reference = None
    for y in range(height):
        row = bytearray(data[y * bytes_per_line:y * bytes_per_line + 4 * width])
        row[pad::4] = bytes(width)
        if reference is None:
            reference = bytes(row[:4]) * width
        if row != reference:
            return False
    return True


# --- set-up -------------------------------------------------------------------------

# FeatherPad and its translations: without featherpad-l10n its window is
# titled "Untitled" instead of the Chinese caption the script waits for.
PEER_PACKAGES = [PEER, PEER + "-l10n"]


def installed(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return r.returncode == 0 and "install ok installed" in r.stdout


def ensure_peer():
    missing = [p for p in PEER_PACKAGES if not installed(p)]
    if not missing:
        return
    log(f"installing {' '.join(missing)} with apt-get")
    install = ["apt-get", "install", "-y", "--no-install-recommends"] + missing
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.run(install, capture_output=True, env=env).returncode != 0:
        subprocess.run(["apt-get", "update"], capture_output=True, env=env)
        r = subprocess.run(install, capture_output=True, text=True, env=env)
        if r.returncode != 0:
            raise Failure(f"cannot install {' '.join(missing)}: {r.stderr.strip()}")


def ensure_locale():
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if PEER_LOCALE.lower() in have or "zh_tw.big5" in have:
        return
    log(f"generating the locale {PEER_LOCALE} with localedef")
    subprocess.run(["localedef", "-i", "zh_TW", "-f", "BIG5", PEER_LOCALE], check=True, capture_output=True)


def check_tools(peer):
    tools = ["Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xwd"] + ([PEER] if peer else [])
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise Failure("missing tools: " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(re.search(r"MemTotal:\s+(\d+)", f.read()).group(1))
    return {"nproc": os.cpu_count(), "cpu": model, "ram_gib": round(mem_kb / 1024 / 1024, 1),
            "kernel": platform.release(), "load": os.getloadavg()}


# --- the runs -------------------------------------------------------------------------

def record(figures, **values):
    for key, value in values.items():
        figures.setdefault(key, []).append(value)


def post_path(corpus, size):
    return os.path.join(corpus, f"forum_{size}.big5.txt")


def editor_figures(s, name, argv, lang, caption, corpus, figures, with_100):
    """The figures both editors get: start-up, idle memory, opening the 20 MB
    (and 100 MB) post and the memory then. Returns a function that starts a
    further instance and waits until it is idle."""
    def fresh():
        app = s.start_program(name, argv, lang)
        app.wait_main(caption)
        app.settle(time.monotonic())
        return app

    app = s.start_program(name, argv, lang)
    record(figures, startup=app.wait_main(caption), idle_rss=app.idle_rss())
    record(figures, open20=app.open_file(post_path(corpus, "20MB")), rss20=app.idle_rss())
    s.stop_program(app)

    if with_100:
        app = fresh()
        record(figures, open100=app.open_file(post_path(corpus, "100MB")), rss100=app.idle_rss())
        s.stop_program(app)
    return fresh


def plumora_figures(s, program, corpus, figures, with_100, with_preview, with_probes, with_20_preview=True):
    lang = "C.UTF-8"
    fresh = editor_figures(s, "plumora", [program], lang, "^" + re.escape(UNTITLED) + "$", corpus, figures,
                           with_100)
    utf8_100 = os.path.join(corpus, "forum_100MB.utf8.txt")
    if with_100 and os.path.exists(utf8_100):
        # The same post as UTF-8: opened as a UTF-8 document.
        app = fresh()
        record(figures, open100utf8=app.open_file(utf8_100))
        s.stop_program(app)
    app = s.start_program("plumora", [program], lang, prepare=make_hostile_state_folder)
    record(figures, startup_hostile=app.wait_restore_question())
    s.stop_program(app)
    if not with_preview:
        return
    # The engine alone in a fresh process, showing the same page from a file.
    viewer = os.path.join(os.path.dirname(program), "engine_from_file")
    page = os.path.join(s.tmp, "forum_1MB.html")
    if not os.path.exists(page):
        subprocess.run([viewer, "--page", post_path(corpus, "1MB"), page], check=True)
    app = s.start_program("engine_from_file", [viewer, page], lang)
    record(figures, engine1=app.page_from_file())
    s.stop_program(app)

    app = fresh()
    app.open_file(small_post(s, corpus))
    seconds, rss_before, rss_warm, rss_engine = preview_after_writing(app)
    record(figures, preview5=seconds, rss5_before=rss_before, rss5_warm=rss_warm, rss5_engine=rss_engine)
    s.stop_program(app)

    app = fresh()
    app.open_file(post_path(corpus, "1MB"))
    seconds, errors, engine = app.preview()
    record(figures, preview1=seconds, preview1_errors=errors, engine_processes=engine)
    s.stop_program(app)

    if not with_20_preview:
        return
    app = fresh()
    app.open_file(post_path(corpus, "20MB"))
    seconds, errors, _ = app.preview()
    record(figures, preview20=seconds, preview20_errors=errors)
    s.stop_program(app)

    if not with_probes:
        return
    # The same again, asking the main window for its find dialog meanwhile.
    app = fresh()
    app.open_file(post_path(corpus, "20MB"))
    worst, probes, errors = app.preview_responsiveness()
    record(figures, preview20_response=worst, preview20_probes=probes, preview20_errors=errors)
    s.stop_program(app)


def small_post(s, corpus, size=5 * 1024):
    """A 5 KB post: the first whole lines of the 1 MB post, in the session's
    folder."""
    path = os.path.join(s.tmp, "forum_5KB.big5.txt")
    if not os.path.exists(path):
        with open(post_path(corpus, "1MB"), "rb") as f:
            text = f.read(size)
        with open(path, "wb") as f:
            f.write(text[:text.rindex(b"\r\n") + 2])
    return path


def preview_after_writing(app):
    """A word typed at the end of the text, everything idle (the program and
    the processes below it), then F11. Returns (seconds until the page is
    shown, the program's VmRSS in MB before the word, the same once idle
    after it, the VmRSS of the processes below it then, summed)."""
    app.activate(app.main)
    app.click_centre(app.main)
    app.key("ctrl+End")
    app.settle(time.monotonic(), include_children=True)
    before = rss_mb(app.proc.pid)
    app.s.x("xdotool", "type", "--delay", "60", "word")
    app.settle(time.monotonic(), quiet=1.0, include_children=True)
    time.sleep(1.0)
    warm = rss_mb(app.proc.pid)
    helpers = sum(rss_mb(p) for p in descendants(app.proc.pid)[1:])
    seconds, _, _ = app.preview()
    return seconds, before, warm, helpers


LONGLINE_SIZES = ("100KB", "1MB", "5MB", "50MB")


def longline_path(corpus, size):
    return os.path.join(corpus, f"forum_longline_{size}.big5.txt")


def type_at_end(app, timeout=600):
    """Ctrl+End, then two characters typed, each timed from the key until
    the process is idle again (25 ms resolution: the precise figures are in
    plumora_bench); returns (the first, the second). The first edit starts
    Plumora's preview engine in the background, whose work this counts as
    well; so the second waits until that is over (the processes below the
    program included) and is the figure of the report."""
    app.activate(app.main)
    app.click_centre(app.main)
    app.settle(time.monotonic(), timeout=timeout)
    app.key("ctrl+End")
    app.settle(time.monotonic(), timeout=timeout)
    figures = []
    for _ in range(2):
        t0 = time.monotonic()
        app.key("a")
        figures.append(app.settle(t0, timeout=timeout) - t0)
        app.settle(time.monotonic(), timeout=timeout, include_children=True)
    return tuple(figures)


def longline_figures(s, name, argv, lang, caption, corpus, figures, timeout):
    """The single-line posts: open each in a fresh instance, then type a
    character at its end. A program that gives up (no caption naming the
    file in time, or it exits) gets no figure and a note of the windows it
    showed."""
    for size in LONGLINE_SIZES:
        path = longline_path(corpus, size)
        if not os.path.exists(path):
            continue
        app = s.start_program(name, argv, lang)
        app.wait_main(caption)
        app.settle(time.monotonic())
        before = set(app.windows())
        opened = typed = first = None
        note = []
        try:
            opened = app.open_file(path, timeout=timeout)
            first, typed = type_at_end(app, timeout=timeout)
        except (Timeout, Failure) as e:
            note.append(str(e))
        try:
            note += [app.title(w) for w in app.windows() if w not in before and w != app.main]
        except Failure:
            pass
        record(figures, **{f"open_ll_{size}": opened, f"type_ll_{size}": typed, f"first_key_ll_{size}": first,
                           f"note_ll_{size}": note})
        s.stop_program(app)


def peer_figures(s, corpus, figures, with_100):
    # Its first caption under the zh_TW locale: an untitled document.
    editor_figures(s, PEER, [PEER], PEER_LOCALE, "^未命名$", corpus, figures, with_100)


# --- the report -------------------------------------------------------------------------

# (key, label, unit, goal as a ratio to the peer's, absolute goal)
ROWS = [
    ("startup", "Start-up to the main window", "s", 0.5, None),
    ("idle_rss", "Memory at idle", "MB", 0.5, None),
    ("open20", "Open the 20 MB post", "s", 0.3, 1.0),
    ("rss20", "Memory with the 20 MB post", "MB", 0.8, 200.0),
    ("open100", "Open the 100 MB post", "s", 0.12, 4.0),
    ("rss100", "Memory with the 100 MB post", "MB", 0.8, 700.0),
]


def median(values):
    values = [v for v in values if isinstance(v, (int, float))]
    return statistics.median(values) if values else None


def fmt(value, unit):
    if value is None:
        return "–"
    return f"{value:.2f} s" if unit == "s" else f"{value:.0f} MB"


def report(ours, peer, info, runs):
    lines = ["| Figure (median of %d runs) | Plumora | FeatherPad | Ratio | Goal | Met |" % runs,
             "|---|---:|---:|---:|---|---|"]
    for key, label, unit, ratio_goal, absolute in ROWS:
        a, b = median(ours.get(key, [])), median(peer.get(key, []))
        if a is None:
            continue
        ratio = a / b if a is not None and b else None
        goal = f"≤ {ratio_goal} × peer" + (f", < {fmt(absolute, unit)}" if absolute else "")
        checks = ([ratio <= ratio_goal] if ratio is not None else []) + ([a < absolute] if absolute else [])
        met = "–" if not checks else ("yes" if all(checks) else "no")
        lines.append(f"| {label} | {fmt(a, unit)} | {fmt(b, unit)} | "
                     f"{'–' if ratio is None else f'{ratio:.2f}'} | {goal} | {met} |")

    def against(label, key, reference_key, reference, goal, unit):
        """A row of ours against another figure of ours, the goal a ratio."""
        a, b = median(ours.get(key, [])), median(ours.get(reference_key, []))
        if a is not None and b:
            ratio = a / b
            lines.append(f"| {label} | {fmt(a, 's')} | {reference}: {fmt(b, 's')} | "
                         f"{ratio:.2f} | ≤ {goal} × {unit} | {'yes' if ratio <= goal else 'no'} |")

    against("Open the 100 MB post as UTF-8", "open100utf8", "open100", "as Big5", 1.2, "Big5")
    p5 = median(ours.get("preview5", []))
    if p5 is not None:
        lines.append(f"| First preview of a 5 KB post, a word typed first | {fmt(p5, 's')} | – | – | ≤ 0.50 s | "
                     f"{'yes' if p5 <= 0.5 else 'no'} |")
        before, warm = median(ours.get("rss5_before", [])), median(ours.get("rss5_warm", []))
        helpers = median(ours.get("rss5_engine", []))
        lines.append(f"| Memory before the word / after it, and of the engine's processes then | "
                     f"{fmt(before, 'MB')} / {fmt(warm, 'MB')}, {fmt(helpers, 'MB')} | – | – | – | – |")
    hostile = median(ours.get("startup_hostile", []))
    if hostile is not None:
        lines.append(f"| Start-up with a hostile state folder, to the main window and the restore question | "
                     f"{fmt(hostile, 's')} | – | – | < 1 s | {'yes' if hostile < 1.0 else 'no'} |")
    against("First preview of the 1 MB post", "preview1", "engine1", "engine from a file", 0.7, "engine")
    p20 = median(ours.get("preview20", []))
    if p20 is not None:
        worst = max((r for r in ours.get("preview20_response", []) if r is not None), default=None)
        errors = sorted({e for run in ours.get("preview20_errors", []) for e in run})
        note = "no error window" if not errors else "windows: " + ", ".join(errors)
        lines.append(f"| Preview of the 20 MB post | {fmt(p20, 's')} | – | – | shown, no size error, "
                     f"main window responsive | {note}; slowest main-window response "
                     f"{'–' if worst is None else f'{worst:.2f} s'} |")
    lines += longline_report(ours, peer)
    lines.append("")
    lines.append(f"Machine: {info['nproc']} cores, {info['cpu']}, {info['ram_gib']} GiB RAM, "
                 f"Linux {info['kernel']}; load average before the runs "
                 f"{info['load'][0]:.2f}, after {info['load_after'][0]:.2f}.")
    return "\n".join(lines)


# (size, goal for opening in s)
LONGLINE_OPEN_GOALS = {"50MB": 5.0}


def longline_report(ours, peer):
    rows = []
    for size in LONGLINE_SIZES:
        for kind, label in (("open", f"Open the {size} single line"),
                            ("type", f"A key at the end of the {size} line, until idle")):
            key = f"{kind}_ll_{size}"
            if key not in ours:
                continue
            a, b = median(ours.get(key, [])), median(peer.get(key, []))
            notes = sorted({n for run in peer.get(f"note_ll_{size}", []) for n in run})
            shown = fmt(b, "s") if b is not None else ("–" if key not in peer else "gave up")
            if notes and kind == "open":
                shown += " (" + "; ".join(notes) + ")"
            goal = LONGLINE_OPEN_GOALS.get(size) if kind == "open" else None
            met = "–" if goal is None or a is None else ("yes" if a < goal else "no")
            ratio = f"{a / b:.2f}" if a is not None and b else "–"
            rows.append(f"| {label} | {fmt(a, 's')} | {shown} | {ratio} | "
                        f"{'< ' + fmt(goal, 's') if goal else '–'} | {met} |")
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", default=os.path.join(REPO, "build", "bin", "plumora"))
    ap.add_argument("--corpus", default=os.environ.get("PLUMORA_CORPUS", os.path.join(REPO, "corpus")))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--no-peer", action="store_true", help="measure Plumora only")
    ap.add_argument("--no-100mb", action="store_true", help="skip the 100 MB post")
    ap.add_argument("--no-preview", action="store_true", help="skip the preview figures")
    ap.add_argument("--no-20mb-preview", action="store_true", help="skip the preview of the 20 MB post")
    ap.add_argument("--probe-runs", type=int, default=1,
                    help="in how many runs the main window is probed during the 20 MB preview")
    ap.add_argument("--json", help="also write every single figure to this file")
    ap.add_argument("--no-longlines", action="store_true", help="skip the single-line posts")
    ap.add_argument("--only-longlines", action="store_true", help="measure the single-line posts alone")
    ap.add_argument("--longline-timeout", type=float, default=300,
                    help="seconds an editor gets to open a single-line post or answer a key there")
    args = ap.parse_args()

    corpus = os.path.abspath(args.corpus)
    # Relative to the current folder (the programs run in a private HOME),
    # or a command on PATH.
    program = os.path.abspath(args.program)
    if not os.path.exists(program) and os.sep not in args.program and shutil.which(args.program):
        program = os.path.realpath(shutil.which(args.program))
    if not os.access(program, os.X_OK):
        raise Failure(f"no program at {program} (build it with scripts/build.sh, or give --program)")
    with_100 = not args.no_100mb and os.path.exists(os.path.join(corpus, "forum_100MB.big5.txt"))
    if not args.no_100mb and not with_100:
        log("forum_100MB.big5.txt is missing: the 100 MB figures are skipped")
    needed = [os.path.join(os.path.dirname(program), f) for f in ("plumora_preview_engine.so", "engine_from_file")]
    missing = [f for f in needed if not os.path.exists(f)]
    with_preview = not args.no_preview and not missing
    if not args.no_preview and missing:
        log(f"{', '.join(missing)} missing (targets plumora_preview_engine, engine_from_file): "
            "the preview figures are skipped")
    if not args.no_peer:
        ensure_peer()
        ensure_locale()
    check_tools(not args.no_peer)

    info = machine()
    ours, peer = {}, {}
    for run in range(1, args.runs + 1):
        log(f"run {run}/{args.runs}")
        with Session() as s:
            if not args.only_longlines:
                plumora_figures(s, program, corpus, ours, with_100, with_preview, run <= args.probe_runs,
                                not args.no_20mb_preview)
            if not args.no_longlines:
                longline_figures(s, "plumora", [program], "C.UTF-8", "^" + re.escape(UNTITLED) + "$", corpus,
                                 ours, args.longline_timeout)
        if not args.no_peer:
            with Session() as s:
                if not args.only_longlines:
                    peer_figures(s, corpus, peer, with_100)
                if not args.no_longlines:
                    longline_figures(s, PEER, [PEER], PEER_LOCALE, "^未命名$", corpus, peer,
                                     args.longline_timeout)
        log("  plumora:", {k: v[-1] for k, v in ours.items()})
        if peer:
            log("  peer:", {k: v[-1] for k, v in peer.items()})
    info["load_after"] = os.getloadavg()
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"plumora": ours, "peer": peer, "machine": info}, f, indent=1, ensure_ascii=False)
    print(report(ours, peer, info, args.runs))


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        log(f"measure.py: {e}")
        sys.exit(1)
