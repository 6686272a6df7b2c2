"""Closing the main window with changed text asks first: "未存檔！是否繼續？"
in a box titled "關閉程式-確認視窗". Cancel keeps the program running with its
text; OK (the default button) ends it with exit code 0."""

from harness import check
from mainwindow import MainWindow

CLOSE_CAPTION = "關閉程式-確認視窗"


def run(s):
    w = MainWindow.wait(s)
    w.start_text("unsaved")
    s.key("alt+F4")
    box = s.wait_for_window(title=CLOSE_CAPTION, exclude=(w.wid,))
    s.key("Escape")
    s.wait_gone(box)
    s.check_alive()  # the question was cancelled: the program goes on
    s.wait_title(w.wid, "Plumora 3.0--未命名")
    w.send_to_clipboard(b"unsaved")  # the text is still there
    s.key("alt+F4")
    box = s.wait_for_window(title=CLOSE_CAPTION, exclude=(w.wid,))
    s.key("Return")
    code = s.wait_exit()
    check(code == 0, f"the program exited with code {code} after OK in the close question")
