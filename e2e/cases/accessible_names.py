"""Through the accessibility bus, as a screen reader sees the main window:
the three combo boxes are named after what they set and show their text,
the editor area is named, the custom-symbol field is tied to its label, and
every symbol button says its symbol and what it is."""

import json
import os
import subprocess

from harness import check, wait_for
from mainwindow import MainWindow

ACCESSIBILITY = True
PROBE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "atspi_tree.py")


def tree(s):
    r = subprocess.run(["/usr/bin/python3", PROBE, "Plumora 3.0"], env=s.env, capture_output=True, timeout=60)
    check(r.returncode == 0, f"reading the accessible tree failed: {r.stderr.decode(errors='replace')}")
    return [json.loads(line) for line in r.stdout.decode().splitlines() if line.strip()]


def run(s):
    MainWindow.wait(s)
    # The program registers with the accessibility bus once its window is up.
    nodes = wait_for("the program's accessible objects", lambda: [n for n in tree(s) if n["role"] == "combo box"],
                     timeout=30)
    nodes = tree(s)

    def named(role, name):
        return [n for n in nodes if n["role"] == role and n["name"] == name]

    for name, value in (("字型", "Arial"), ("大小", "1"), ("顏色", "black")):
        boxes = named("combo box", name)
        check(len(boxes) == 1, f"no combo box named {name}: {[n['name'] for n in nodes if n['role'] == 'combo box']}")
    texts = [n["text"] for n in nodes if n["role"] == "text"]
    for value in ("Arial", "1", "black"):
        check(value in texts, f"no text field shows {value!r} (the combo boxes' values): {texts}")

    check(named("text", "編輯區"), f"no text named 編輯區: {[(n['role'], n['name']) for n in nodes if n['role'] == 'text']}")
    custom = named("text", "自訂：")
    check(custom and "自訂：" in custom[0]["labelled_by"], f"the custom-symbol field is not tied to its label: {custom}")

    buttons = {n["name"]: n["description"] for n in nodes if n["role"] == "push button"}
    for symbol in ("【】", "「」", "( )", "[ ]", "←", "★", "※", "＠"):
        check(symbol in buttons, f"no button named {symbol}: {sorted(buttons)}")
        check(buttons[symbol].startswith("插入"), f"button {symbol} has no description: {buttons[symbol]!r}")
