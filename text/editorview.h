// The text widget inside the editor area: a Scintilla widget in UTF-8 mode.
// Only the editor area (text/) talks to it; its events go to the editor area,
// which decides what each does and calls the widget's own handling through
// the base*() functions.
#pragma once

#include "text/positionmap.h"

#include <Qsci/qsciscintillabase.h>

class EditorArea;

class EditorView final : public QsciScintillaBase, public TextBuffer
{
    Q_OBJECT

public:
    explicit EditorView(EditorArea &area);

    // A plain text box: a document without styles, CR LF line ends, no
    // margins, popup, multiple or rectangular selections, only the keys of a
    // plain text box, and bytes that are no text shown as their hex value.
    void configurePlainTextBox();

    intptr_t sci(unsigned msg, uintptr_t w = 0, intptr_t l = 0) const
    {
        return SendScintilla(msg, static_cast<unsigned long>(w), static_cast<long>(l));
    }
    intptr_t sciText(unsigned msg, uintptr_t w, const char *l) const
    {
        return SendScintilla(msg, static_cast<unsigned long>(w), l);
    }

    // TextBuffer
    std::int64_t length() const override { return sci(SCI_GETLENGTH); }
    int lineCount() const override { return static_cast<int>(sci(SCI_GETLINECOUNT)); }
    std::int64_t lineStart(int line) const override;
    int lineOf(std::int64_t position) const override
    {
        return static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position)));
    }
    const char *range(std::int64_t position, std::int64_t length) const override
    {
        return reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, static_cast<uintptr_t>(position), length));
    }

    EditorArea &area() const { return m_area; }

    // Tells accessibility tools of a change to the text (a removal while its
    // text is still there, an insertion once it is in place).
    void announceChange(const PositionMap::Change &change);

    // The widget's own handling of an event.
    void baseKeyPress(QKeyEvent *e) { QsciScintillaBase::keyPressEvent(e); }
    void baseKeyRelease(QKeyEvent *e) { QsciScintillaBase::keyReleaseEvent(e); }
    void baseInputMethod(QInputMethodEvent *e) { QsciScintillaBase::inputMethodEvent(e); }
    void baseMousePress(QMouseEvent *e) { QsciScintillaBase::mousePressEvent(e); }
    void baseMouseRelease(QMouseEvent *e) { QsciScintillaBase::mouseReleaseEvent(e); }
    void baseMouseMove(QMouseEvent *e) { QsciScintillaBase::mouseMoveEvent(e); }
    void baseDrop(QDropEvent *e) { QsciScintillaBase::dropEvent(e); }
    bool baseCanInsertFromMimeData(const QMimeData *source) const
    {
        return QsciScintillaBase::canInsertFromMimeData(source);
    }
    QMimeData *baseToMimeData(const QByteArray &text, bool rectangular) const
    {
        return QsciScintillaBase::toMimeData(text, rectangular);
    }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    // Tells accessibility tools where the caret and the selection went.
    void announceSelection(int updated);

    EditorArea &m_area;
};
