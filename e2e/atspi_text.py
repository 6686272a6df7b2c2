#!/usr/bin/python3
"""Reads a text object of a running application through the accessibility
bus (AT-SPI) as a screen reader reads it, and prints one JSON object:

    atspi_text.py APPLICATION-NAME OBJECT-NAME read
        its states, character count, whole text, caret offset, selections,
        and the character, word and line at the caret
    atspi_text.py APPLICATION-NAME OBJECT-NAME listen SECONDS
        first {"listening": true}, then the caret moves and selection changes
        it announces during SECONDS, as {"events": [...]}

Runs under Debian's own Python (python3-pyatspi) with the session bus of the
caller's environment."""

import json
import sys

import pyatspi
from gi.repository import GLib


def find(acc, name, depth=0):
    if acc is None:
        return None
    if acc.name == name and acc.getRoleName() == "text":
        return acc
    if depth < 40:
        for i in range(acc.childCount):
            found = find(acc.getChildAtIndex(i), name, depth + 1)
            if found is not None:
                return found
    return None


def target(app_name, object_name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == app_name:
            found = find(app, object_name)
            if found is not None:
                return found
    raise SystemExit(f"no text object {object_name!r} in {app_name!r}")


def piece(text, offset, boundary):
    s, start, end = text.getTextAtOffset(offset, boundary)
    return {"text": s, "start": start, "end": end}


def read(acc):
    text = acc.queryText()
    states = acc.getState()
    caret = text.caretOffset
    return {
        "editable": states.contains(pyatspi.STATE_EDITABLE),
        "multi_line": states.contains(pyatspi.STATE_MULTI_LINE),
        "editable_text": bool(acc.queryEditableText()),
        "count": text.characterCount,
        "text": text.getText(0, -1),
        "caret": caret,
        "selections": [list(text.getSelection(i)) for i in range(text.getNSelections())],
        "char": piece(text, caret, pyatspi.TEXT_BOUNDARY_CHAR),
        "word": piece(text, caret, pyatspi.TEXT_BOUNDARY_WORD_START),
        "line": piece(text, caret, pyatspi.TEXT_BOUNDARY_LINE_START),
    }


def listen(acc, seconds):
    events = []

    def heard(event):
        if event.source == acc:
            events.append({"type": event.type, "detail1": event.detail1})

    pyatspi.Registry.registerEventListener(heard, "object:text-caret-moved", "object:text-selection-changed")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print(json.dumps({"listening": True}), flush=True)
    pyatspi.Registry.start()
    return {"events": events}


def main():
    app_name, object_name, what = sys.argv[1:4]
    acc = target(app_name, object_name)
    out = read(acc) if what == "read" else listen(acc, float(sys.argv[4]))
    print(json.dumps(out, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
