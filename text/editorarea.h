// The editor area: the plain-text box the whole program writes into.
//
// Every position and length it gives or takes counts bytes of its text in
// CP950: a line break (always CR LF) counts two, a double-byte character two.
// Underneath is a Scintilla widget in UTF-8 mode, stripped to a plain text
// box; the conversion between its UTF-8 positions and our CP950 positions
// goes through a per-line index of CP950 lengths (LineIndex), so nothing a
// keystroke or the caret display needs ever scans the document.
//
// Undo keeps a single step: the user's most recent change (a run of typing,
// a deletion, a cut, a paste, a drop). Undoing it makes the reverted change
// the newest one, so a second undo puts it back. Text that commands insert
// (replaceSelection, appendLine, setText) carries no undo record.
#pragma once

#include "text/codepage.h"
#include "text/lineindex.h"
#include "text/singlestepundo.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QMenu>

class EditorArea : public QsciScintillaBase
{
    Q_OBJECT

public:
    using Pos = std::int64_t;

    // Which lines the line operations walk: the text's own lines, or the
    // rows as displayed (differs only while word wrap is on).
    enum class Lines { AsLaidOut, Real };

    explicit EditorArea(QWidget *parent = nullptr);
    ~EditorArea() override;

    // --- whole text -------------------------------------------------------
    // The text with its real line breaks (CR LF), exactly as saved.
    QByteArray text() const;
    // Every line followed by CR LF (an empty last line is not a line).
    QByteArray linesText(Lines which = Lines::AsLaidOut) const;
    // Replaces the whole text; CR LF, lone CR and lone LF become line breaks.
    // No undo record; sets the modified flag.
    void setText(const QByteArray &cp950);
    Pos length() const { sync(); return m_index.total(); }

    // --- selection --------------------------------------------------------
    QByteArray selectedText() const;
    Pos selStart() const;
    Pos selLength() const;
    // Setting the start collapses the selection there; setting the length
    // extends it from the start. Both scroll the selection into view.
    void setSelStart(Pos start);
    void setSelLength(Pos length);
    void select(Pos start, Pos length);
    void selectAll();

    // The editor's ordinary delete of the selection; the caret stays where
    // the selection began.
    void deleteSelection();
    // Replaces the selection (or inserts at the caret) with text as one
    // change without an undo record: caret right after it, nothing selected.
    void replaceSelection(const QByteArray &cp950);
    // Adds a line at the end: L + CR LF on an empty text or one ending with a
    // line break, else CR LF + L. No undo record; caret to the end.
    void appendLine(const QByteArray &cp950Line);

    // First occurrence of a CP950 text at or after position from, byte for
    // byte and case-sensitive; -1 when there is none. An occurrence that
    // would begin on the second byte of a double-byte character is never
    // reported. Searches the widget's own buffer: no copy of the text.
    Pos find(const QByteArray &cp950Needle, Pos from) const;

    // --- lines ------------------------------------------------------------
    int lineCount(Lines which = Lines::AsLaidOut) const;
    QByteArray line(int index, Lines which = Lines::AsLaidOut) const;
    int lineFromPosition(Pos pos, Lines which = Lines::AsLaidOut) const;
    Pos lineStart(int index, Lines which = Lines::AsLaidOut) const;

    // --- state ------------------------------------------------------------
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    // Empties the text and clears the modified flag.
    void clearText();
    bool canUndo() const { sync(); return m_undo.canUndo(); }
    void undo();
    void cut();
    void copy();
    void paste();

    QFont editorFont() const { return m_font; }
    void setEditorFont(const QFont &font);
    // The colour the text is drawn in (the widget cannot draw strike-out,
    // so of the font's effects only underline and the colour show).
    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor &colour);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    void setPopupMenu(QMenu *menu) { m_popup = menu; }

    // Replaces the whole text with a document's bytes, as read from a file:
    // no undo record (the undo step is forgotten), caret at the start,
    // modified flag clear. Line ends as in setText.
    //
    // A large text goes in a slice at a time, and `meanwhile` runs after
    // each slice (the window can answer then). Until the last slice is in,
    // isLoading() holds, the modified flag is clear and the editor area
    // takes no typing, pasting or dropping.
    void loadText(std::string_view cp950, const std::function<void()> &meanwhile = {});
    bool isLoading() const { return m_loading; }

    // How many bytes of a very long line are laid out at a time: the rest
    // is laid out as it comes into view or in idle time.
    void setLayoutSlice(int utf8Bytes);

    // Where the characters that stand for a shared pair are, between two
    // UTF-8 positions (offsets from the first), and which pair each one is:
    // with cp950::restoreSharedPairs, what turns a copy of the widget's
    // bytes into exactly the text a save writes.
    std::vector<cp950::SharedPair> sharedPairMarks(std::int64_t utf8Start, std::int64_t utf8End) const;

    // Conversions between CP950 positions and the widget's UTF-8 positions.
    Pos toCp950(std::int64_t utf8Pos) const;
    std::int64_t toUtf8(Pos cp950Pos) const;

signals:
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // Local files dropped from a file manager (their paths); they are not
    // inserted as text.
    void filesDropped(const QStringList &paths);

protected:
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
    // The user action under way: none, or what its changes count as.
    enum class Action { None, Typing, Deleting, Other };

    // RAII marker for changes made by the program itself (no undo record).
    class ProgramChange;

    intptr_t sci(unsigned msg, uintptr_t w = 0, intptr_t l = 0) const;
    const char *rangePointer(std::int64_t utf8Pos, std::int64_t len) const;
    std::int64_t utf8Length() const;
    std::int64_t utf8LineStart(int docLine) const;
    int docLineCount() const;
    bool endsWithLineBreak() const;

    void configure();
    // A character that stands for a pair sharing its character with another
    // pair (cp950::SharedPair) carries an indicator whose value is its pair;
    // the indicator moves with the text as it is edited.
    void markSharedPairs(std::int64_t utf8Base, const std::vector<cp950::SharedPair> &shared);
    // The CP950 bytes of a part of the widget's text.
    QByteArray bytesOf(std::int64_t utf8Start, std::int64_t utf8End) const;
    void queueScrollWidthFit();
    void fitScrollWidth();
    void onModified(int position, int type, int length);
    // Brings the line index up to date with a change the widget has made
    // since its last notification.
    void sync() const;
    void applyPending();
    void rebuildIndex();
    void beginUserAction(Action kind);
    void insertUtf8AtSelection(const QByteArray &utf8);
    // Replaces the selection; the change is the current user action's.
    void replaceSelectionUtf8(const QByteArray &utf8);
    // The clipboard's form of a part of the text: the text for every
    // program, and its exact bytes for the editor area.
    QMimeData *mimeDataFor(std::int64_t utf8Start, std::int64_t utf8End) const;
    // What a paste or a drop brings, in UTF-8: the exact bytes of our own
    // format (its shared pairs as their characters, listed in `shared`), or
    // else the text as CP950 holds it.
    QByteArray decodeMime(const QMimeData *source, std::vector<cp950::SharedPair> &shared) const;
    void settleMimeInsert();

    // Displayed rows (word wrap on): the UTF-8 start of every row of a line.
    std::vector<std::int64_t> rowStarts(int docLine) const;
    int rowOfDocLine(int docLine) const;
    int rowCount() const;

    // Within one very long line, CP950 offsets at regular UTF-8 steps, so a
    // position deep inside it is found without scanning from its start.
    struct Checkpoint { std::int64_t utf8; LineIndex::Length cp950; };
    struct LongLine
    {
        int line = -1;
        std::int64_t start = 0; // UTF-8 start of the line
        std::vector<Checkpoint> marks;
    };
    Checkpoint checkpointAtOrBefore(int line, std::int64_t lineStart, std::int64_t lineLength,
                                    std::int64_t utf8Offset, LineIndex::Length cp950Offset) const;
    void forgetCheckpointsFrom(std::int64_t position);

    LineIndex m_index;
    mutable LongLine m_longLine;
    // A change the widget announced and has made (or is making) since: the
    // index catches up at the next notification or the next question asked
    // of the editor area. The widget is only asked to announce changes
    // before it makes them; announcing them afterwards makes it tell its
    // accessibility layer, which counts characters from the document start.
    struct Pending
    {
        enum Kind { None, Insert, Delete } kind = None;
        std::int64_t position = 0;
        std::int64_t length = 0;
        int lineCountBefore = 0;
        int firstLine = 0;     // lines a deletion spans
        int lastLine = 0;
        LineIndex::Length cp950Length = 0; // of the deleted text
        // Undo bookkeeping as it stood when the widget announced the change.
        bool byUser = false;
        bool undoing = false;
        Action action = Action::None;
        unsigned serial = 0;
        bool dropped = false; // the insertion of fromMimeData's text
    } m_pending;
    // Records a change for the undo step (a user's) or moves the step past
    // it (the program's); `text` is what was inserted or deleted.
    void noteForUndo(const Pending &p, bool insert, const char *text);

    bool m_modified = false;
    int m_programDepth = 0; // > 0 while the program itself changes the text
    bool m_undoing = false;
    SingleStepUndo m_undo;
    Action m_action = Action::None;
    unsigned m_serial = 0; // the user action under way

    QFont m_font;
    QColor m_textColour = Qt::black; // the text widget's own default
    bool m_wordWrap = false;
    bool m_scrollWidthFitQueued = false;
    bool m_mayHaveSharedPairs = false; // some character carries the indicator
    // The text fromMimeData last gave the widget to drop or paste, when it
    // holds shared pairs: the widget inserts it where it chooses, and the
    // insertion gets its marks once the index catches up with it.
    struct MimeInsert
    {
        QByteArray utf8;
        std::vector<cp950::SharedPair> shared;
    };
    mutable std::optional<MimeInsert> m_mimeInsert;
    bool m_loading = false;
    QPointer<QMenu> m_popup;
};
