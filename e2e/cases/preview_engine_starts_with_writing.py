"""The preview's web engine starts once the writer writes, not before: a
program that has started and opened a file (from the command line) has no
engine in its process and no engine process below it; a word typed, and
both come while the writer pauses; F11 then shows the preview."""

import os
import time

from harness import check, descendants, process_names, wait_for
from mainwindow import MainWindow

PREVIEW = "網頁預覽"


def ARGUMENTS(home):
    with open(os.path.join(home, "文章.txt"), "wb") as f:
        f.write("預覽前的文章\r\n".encode("cp950") * 200)
    return ["文章.txt"]


def engine_in_process(pid):
    with open(f"/proc/{pid}/maps") as f:
        return "libQt6WebEngineCore" in f.read()


def engine_processes(pid):
    return [n for n in process_names(descendants(pid)[1:]) if n.startswith("QtWebEngine")]


def run(s):
    w = MainWindow.wait(s, title="Plumora 3.0--文章.txt")
    pid = s.app.pid
    time.sleep(2.0)
    check(not engine_in_process(pid), "the engine was loaded before anything was written")
    check(not engine_processes(pid), "an engine process runs before anything was written")

    w.click_editor()
    s.key("ctrl+End")
    time.sleep(1.0)
    check(not engine_in_process(pid), "moving the caret loaded the engine")
    s.type("word")
    wait_for("the engine in the program", lambda: engine_in_process(pid), timeout=30, alive=s.check_alive)
    wait_for("an engine process", lambda: engine_processes(pid), timeout=30, alive=s.check_alive)

    s.key("F11")
    s.wait_for_window(title=PREVIEW, exclude=(w.wid,), timeout=60)
    s.check_alive()
