/*
 * Reads the widget's text positions and layout by sending Scintilla messages straight to the
 * editor area's view. Nothing is cached, so an answer holds only until the next edit, scroll or
 * layout change.
 */
#include "text/editorprobe.h"

#include "text/editorarea.h"
#include "text/editorview.h"

std::vector<std::int64_t> EditorProbe::characterStarts(int line) const
{
    const EditorView &v = *m_editor.m_view;
    const std::int64_t a = v.lineStart(line);
    const std::int64_t b = v.sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line));
    std::vector<std::int64_t> out;
    // The end is stored before the test, so an empty line still gives one entry. A line at 10
    // holding a one-byte and a three-byte character gives 10, 11, 14.
    for (std::int64_t p = a;; p = v.sci(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<uintptr_t>(p))) {
        out.push_back(p);
        if (p >= b)
            break;
    }
    return out;
}

QPoint EditorProbe::pointAt(std::int64_t utf8Position) const
{
    const EditorView &v = *m_editor.m_view;
    return {static_cast<int>(v.sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, utf8Position)),
            static_cast<int>(v.sci(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, utf8Position))};
}

int EditorProbe::firstVisibleRow() const
{
    return static_cast<int>(m_editor.m_view->sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
}

int EditorProbe::rowsOnScreen() const
{
    return static_cast<int>(m_editor.m_view->sci(QsciScintillaBase::SCI_LINESONSCREEN));
}

bool EditorProbe::allStyled() const
{
    const EditorView &v = *m_editor.m_view;
    return v.sci(QsciScintillaBase::SCI_GETENDSTYLED) == v.length();
}

void EditorProbe::replaceUtf8(std::int64_t from, std::int64_t to, const QByteArray &bytes) const
{
    const EditorView &v = *m_editor.m_view;
    v.sci(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<uintptr_t>(from), static_cast<intptr_t>(to));
    // The explicit length lets zero bytes through, and using the target leaves the selection out
    // of the replacement.
    v.sciText(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
}
