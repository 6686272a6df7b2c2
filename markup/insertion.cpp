#include "markup/insertion.h"

#include "text/editorarea.h"

namespace markup {

void wrap(EditorArea &editor, const QByteArray &open, const QByteArray &close)
{
    // Deleting the selection and inserting in its place, as one change: one
    // undo brings the selection back as it was.
    const QByteArray selected = editor.selectedText();
    editor.replaceSelection(open + selected + close);
}

void insert(EditorArea &editor, const QByteArray &text)
{
    editor.replaceSelection(text); // in place of the selection, as one change
}

void append(EditorArea &editor, const QByteArray &line)
{
    editor.appendLine(line);
}

} // namespace markup
