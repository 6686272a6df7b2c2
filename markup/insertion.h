// The three ways the markup, symbol and template commands write into the
// editor area. Nothing else writes markup into it. Their texts are the
// document's bytes (EditorArea::fromCp950 turns the tables' CP950 into them).
#pragma once

#include <QByteArray>

class EditorArea;

namespace markup {

// Reads the selection, deletes it, and inserts open + selection + close in
// its place; the caret ends after close.
void wrap(EditorArea &editor, const QByteArray &open, const QByteArray &close);
// Deletes the selection and inserts text in its place; the caret ends after it.
void insert(EditorArea &editor, const QByteArray &text);
// Adds line as a line of its own at the end of the text; the selection's
// text is left alone and the caret moves to the end.
void append(EditorArea &editor, const QByteArray &line);

} // namespace markup
