"""Through the accessibility bus, as a screen reader reads a post: the editor
area is an editable, multi-line text whose characters, caret and selection
are counted as the bus counts them (a Chinese character one, a line break
two), it announces every caret move, and it answers for the line and the
character at the caret."""

import json
import os
import subprocess

from harness import check, wait_for
from mainwindow import MainWindow

ACCESSIBILITY = True
APP = "Plumora"
PROBE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "atspi_text.py")
TEXT = "第一行 word\r\n第二行中文\r\n第三行"


def ARGUMENTS(home):
    path = os.path.join(home, "post.txt")
    with open(path, "wb") as f:
        f.write(TEXT.encode("cp950"))
    return [path]


def probe(s, *args):
    return subprocess.Popen(["/usr/bin/python3", PROBE, APP, "編輯區", *args], env=s.env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read(s, must=True):
    p = probe(s, "read")
    out, err = p.communicate(timeout=60)
    if p.returncode != 0 and not must:
        return None  # not registered yet
    check(p.returncode == 0, f"reading the editor area failed: {err.decode(errors='replace')}")
    return json.loads(out.decode().splitlines()[-1])


def run(s):
    w = MainWindow.wait(s, title="Plumora 3.0--post.txt")
    first = wait_for("the editor area on the accessibility bus", lambda: read(s, must=False), timeout=30)
    check(first["editable"] and first["multi_line"] and first["editable_text"], f"states: {first}")
    check(first["text"] == TEXT and first["count"] == len(TEXT), f"the text read: {first['text']!r}, {first['count']}")

    w.click_editor()  # below the text: the caret goes to the last line
    listener = probe(s, "listen", "8")
    check(json.loads(listener.stdout.readline()).get("listening"), "the listener did not start")
    s.key("ctrl+Home", "Right", "Right", "Down", "shift+End")
    out, err = listener.communicate(timeout=60)
    check(listener.returncode == 0, f"listening failed: {err.decode(errors='replace')}")
    events = json.loads(out.decode().splitlines()[-1])["events"]
    moves = [e["detail1"] for e in events if e["type"] == "object:text-caret-moved"]
    # Home of the text, two characters on, the line below at the same place
    # (two Chinese characters in), then to its end with the selection.
    expected = [0, 1, 2, 12, 15]
    check([m for m in moves if m in expected][-5:] == expected, f"caret moves announced: {moves}")
    check(any(e["type"] == "object:text-selection-changed" for e in events), f"no selection change: {events}")

    now = read(s)
    check(now["caret"] == 15, f"caret offset {now['caret']}")
    check(now["selections"] == [[12, 15]], f"selections {now['selections']}")
    check(now["line"] == {"text": "第二行中文\r\n", "start": 10, "end": 17}, f"line at the caret: {now['line']}")
    check(now["char"] == {"text": "\r\n", "start": 15, "end": 17}, f"character at the caret: {now['char']}")
