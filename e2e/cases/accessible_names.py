"""Through the accessibility bus, as a screen reader sees the main window:
the three combo boxes and their text fields are named after what they set
and show their text, the bars are named as their menu items name them, the
editor area is named, the custom-symbol field is tied to its label, every
symbol button says its symbol and what it is, and the welcome balloon's
close button is named."""

import json
import os
import subprocess

from harness import check, wait_for
from mainwindow import MainWindow

ACCESSIBILITY = True
TRAY = True  # for the welcome balloon
PROBE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "atspi_tree.py")


def tree(s):
    r = subprocess.run(["/usr/bin/python3", PROBE, "Plumora"], env=s.env, capture_output=True, timeout=60)
    check(r.returncode == 0, f"reading the accessible tree failed: {r.stderr.decode(errors='replace')}")
    return [json.loads(line) for line in r.stdout.decode().splitlines() if line.strip()]


def run(s):
    MainWindow.wait(s)
    # The program registers with the accessibility bus once its window is up.
    # The welcome balloon shows for three seconds from the start.
    closers = wait_for("the welcome balloon's close button",
                       lambda: [n for n in tree(s) if n["role"] == "push button" and n["name"] == "關閉"], timeout=30)
    check(len(closers) == 1, f"close buttons: {closers}")
    nodes = tree(s)

    def named(role, name):
        return [n for n in nodes if n["role"] == role and n["name"] == name]

    for name, value in (("字型", "Arial"), ("大小", "1"), ("顏色", "black")):
        boxes = named("combo box", name)
        check(len(boxes) == 1, f"no combo box named {name}: {[n['name'] for n in nodes if n['role'] == 'combo box']}")
        fields = [n["text"] for n in named("text", name)]
        check(value in fields, f"no text field named {name} shows {value!r}: {fields}")
    names = {n["name"] for n in nodes}
    for bar in ("一般工具列", "ZQM格式工具列", "ZQM字型工具列", "符號表工具列"):
        check(bar in names, f"no bar named {bar}")

    check(named("text", "編輯區"), f"no text named 編輯區: {[(n['role'], n['name']) for n in nodes if n['role'] == 'text']}")
    custom = named("text", "自訂：")
    check(custom and "自訂：" in custom[0]["labelled_by"], f"the custom-symbol field is not tied to its label: {custom}")

    buttons = {n["name"]: n["description"] for n in nodes if n["role"] == "push button"}
    for symbol in ("【】", "「」", "( )", "[ ]", "←", "★", "※", "＠"):
        check(symbol in buttons, f"no button named {symbol}: {sorted(buttons)}")
        check(buttons[symbol].startswith("插入"), f"button {symbol} has no description: {buttons[symbol]!r}")

    nameless = [n for n in nodes if n["role"] == "push button" and not n["name"]]
    check(not nameless, f"nameless buttons: {nameless}")
