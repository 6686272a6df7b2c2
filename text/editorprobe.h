// What the editor area's widget shows, in the widget's own UTF-8 positions:
// for the tests and benchmarks that check the layout against a fresh one.
// The program itself never needs it.
#pragma once

#include <QByteArray>
#include <QPoint>

#include <cstdint>
#include <vector>

class EditorArea;

class EditorProbe
{
public:
    explicit EditorProbe(const EditorArea &editor) : m_editor(editor) {}

    // The UTF-8 start of every character of a text line, and its end.
    std::vector<std::int64_t> characterStarts(int line) const;
    // Where the character at a UTF-8 position is drawn, in the viewport.
    QPoint pointAt(std::int64_t utf8Position) const;
    // The first row shown and how many rows fit on screen.
    int firstVisibleRow() const;
    int rowsOnScreen() const;
    // Whether the widget counts the whole text as styled (so it keeps the
    // lines it has laid out between paints).
    bool allStyled() const;

    // Replaces UTF-8 bytes of the widget's text with bytes the editor area
    // never writes there (a character cut in half, a stray byte), for tests
    // of the widget on such text. The editor area's own positions are then
    // no longer to be trusted.
    void replaceUtf8(std::int64_t from, std::int64_t to, const QByteArray &bytes) const;

private:
    const EditorArea &m_editor;
};
