#include "markup/insertion.h"

#include "text/editorarea.h"

namespace markup {

void wrap(EditorArea &editor, const QByteArray &open, const QByteArray &close)
{
    const QByteArray selected = editor.selectedText();
    editor.deleteSelection();
    editor.replaceSelection(open + selected + close);
}

void insert(EditorArea &editor, const QByteArray &text)
{
    editor.deleteSelection();
    editor.replaceSelection(text);
}

void append(EditorArea &editor, const QByteArray &line)
{
    editor.appendLine(line);
}

} // namespace markup
