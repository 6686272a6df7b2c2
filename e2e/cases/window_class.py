"""The main window's class (WM_CLASS) is the one the desktop entry names in
StartupWMClass, with the program's name as its instance, so that docks and
taskbars put the running program's windows with its launcher; so is the
help window's."""

import os
import re

from harness import check
from mainwindow import MainWindow

ENTRY = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                     "data", "org.plumora.Plumora.desktop")


def window_class(s, wid):
    out = s.x("xprop", "-id", str(wid), "WM_CLASS")
    return tuple(re.findall(r'"([^"]*)"', out))


def run(s):
    m = re.search(r"^StartupWMClass=(.*)$", open(ENTRY, encoding="utf-8").read(), re.M)
    check(m, "the desktop entry has no StartupWMClass")
    w = MainWindow.wait(s)
    check(window_class(s, w.wid) == ("plumora", m.group(1)), f"WM_CLASS {window_class(s, w.wid)}, "
                                                              f"StartupWMClass {m.group(1)}")
    s.click(*w.help_button())
    help_window = s.wait_for_window(title="說明", exclude=[w.wid])
    check(window_class(s, help_window) == ("plumora", m.group(1)), f"the help window: {window_class(s, help_window)}")
