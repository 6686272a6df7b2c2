#!/usr/bin/python3
"""Prints the accessible objects of the running applications, read through
the accessibility bus (AT-SPI) as a screen reader reads them, one JSON object
a line: application, role, name, description, text, labelled_by.

Runs under Debian's own Python (python3-pyatspi) with the session bus of the
caller's environment:  atspi_tree.py [APPLICATION-NAME]"""

import json
import sys

import pyatspi


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def labelled_by(acc):
    names = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def walk(app_name, acc, depth=0):
    yield {"application": app_name, "role": acc.getRoleName(), "name": acc.name,
           "description": acc.description, "text": text_of(acc), "labelled_by": labelled_by(acc)}
    if depth < 40:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                yield from walk(app_name, child, depth + 1)


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or (wanted and app.name != wanted):
            continue
        for node in walk(app.name, app):
            print(json.dumps(node, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
