// The caret position shown in the status bar: line and column of the
// selection's start, counted in CP950 bytes from 1.
#pragma once

#include <QString>

class EditorArea;

QString caretPositionText(const EditorArea &editor);
