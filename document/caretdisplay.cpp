#include "document/caretdisplay.h"

#include "text/editorarea.h"

QString caretPositionText(const EditorArea &editor)
{
    const EditorArea::Pos p = editor.selStart();
    const int n = editor.lineFromPosition(p);
    const EditorArea::Pos s = editor.lineStart(n);
    return QStringLiteral("  行: ") + QString::number(n + 1) + QStringLiteral("  列: ") + QString::number(p - s + 1);
}
