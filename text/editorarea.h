// The editor area: the plain-text box the whole program writes into.
//
// Every position and length it gives or takes counts bytes of its text in
// CP950: a line break (always CR LF) counts two, a double-byte character two.
// A UTF-8 document (see DocumentFormat) counts its UTF-8 bytes instead, and
// every text given or taken is its UTF-8 bytes: the commands speak bytes and
// positions of the document's own character set either way.
// Underneath is a Scintilla widget in UTF-8 mode, stripped to a plain text
// box; the conversion between its UTF-8 positions and our CP950 positions
// goes through a per-line index of CP950 lengths (LineIndex), so nothing a
// keystroke or the caret display needs ever scans the document.
//
// Undo keeps a single step: the user's most recent change (a run of typing,
// a deletion, a cut, a paste, a drop). Undoing it makes the reverted change
// the newest one, so a second undo puts it back. Text that commands insert
// (replaceSelection, appendLine, setText) carries no undo record.
//
// The widget itself stays inside: nothing outside text/ talks to it.
#pragma once

#include "text/codepage.h"
#include "text/documentformat.h"
#include "text/positionmap.h"
#include "text/singlestepundo.h"

#include <QFrame>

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

class EditorView;
class QMimeData;
class QScrollBar;

// A copy of the editor area's text in the widget's own form (UTF-8, the
// shared pairs as their characters) with the marks that say which pair each
// such character is: taken a slice at a time without stopping the user, and
// turned into a file's bytes elsewhere.
struct TextCopy
{
    QByteArray utf8;
    std::vector<cp950::SharedPair> marks;
    DocumentFormat format;

    // Exactly the bytes a save of the copied text writes.
    QByteArray fileBytes() const;
};

class EditorArea : public QFrame
{
    Q_OBJECT

public:
    using Pos = std::int64_t;

    // Which lines the line operations walk: the text's own lines, or the
    // rows as displayed (differs only while word wrap is on).
    enum class Lines { AsLaidOut, Real };

    // `font` as setEditorFont() takes it; by default the application's
    // family at 12 points.
    explicit EditorArea(QWidget *parent = nullptr, const QFont &font = defaultFont());
    static QFont defaultFont();
    // The size in points the widget is given for `font` (a font given in
    // pixels at the screen's resolution: 16 px at 96 dpi is 12 pt).
    static qreal pointSize(const QFont &font);
    ~EditorArea() override;

    // --- the document's form ----------------------------------------------
    const DocumentFormat &format() const { return m_format; }
    // Takes a new form for the text. Between CP950 and UTF-8 the text is
    // turned into the other character set (what CP950 lacks takes its
    // best-fit form, see cp950::fromUnicode), without an undo record, the
    // caret at the start; the modified flag stays as it was.
    void setFormat(const DocumentFormat &format);
    // A CP950 text (the commands' own tables) in the document's bytes.
    QByteArray fromCp950(const QByteArray &cp950) const;
    // A text in the document's bytes, and back. `changed`, when given,
    // counts the characters that CP950 lacked and that changed.
    QByteArray encode(const QString &text, int *changed = nullptr) const;
    QString decode(const QByteArray &bytes) const;
    // Exactly the bytes a save writes: the text in the document's form.
    QByteArray fileBytes() const;
    // The text in the bytes of another form's character set (see setFormat);
    // `changed` counts the characters that do not keep their form there.
    QByteArray textIn(const DocumentFormat &format, int *changed = nullptr) const;

    // --- whole text -------------------------------------------------------
    // The text with its real line breaks (CR LF), exactly as saved.
    QByteArray text() const;
    // Every line followed by CR LF (an empty last line is not a line).
    QByteArray linesText(Lines which = Lines::AsLaidOut) const;
    // Replaces the whole text; CR LF, lone CR and lone LF become line breaks.
    // No undo record; sets the modified flag.
    void setText(const QByteArray &cp950);
    Pos length() const { return m_map.total(); }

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
    // the selection began. It is the undo step.
    void deleteSelection();
    // Replaces the selection (or inserts at the caret) with text as one
    // change: caret right after it, nothing selected. Replacing a selection
    // is the undo step (undo brings the selected text back); text inserted
    // at the caret carries no undo record.
    void replaceSelection(const QByteArray &cp950);
    // Replaces the whole text as one change that is the undo step; caret at
    // the start, modified flag set. Line ends as in setText.
    void replaceAllText(const QByteArray &cp950);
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
    bool canUndo() const { m_map.catchUp(); return m_undo.canUndo(); }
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
    // The same for a document of the given form: bytes are its text in CP950
    // or UTF-8 (docformat::editorBytes), its line ends still as in the file.
    void loadText(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile = {});
    // loadText of a UTF-8 document's bytes of which only the start has been
    // found valid (docformat::detectCheckingUtf8Start): the rest is checked
    // as it is decoded. False when it is not all valid UTF-8; the text is
    // then loaded all the same, for the caller to load again as what it is.
    bool loadCheckingUtf8(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile = {});
    bool isLoading() const { return m_loading; }

    // How many bytes of a very long line are laid out at a time: the rest
    // is laid out as it comes into view or in idle time.
    void setLayoutSlice(int utf8Bytes);

    // --- copies for snapshots --------------------------------------------
    // The text in the widget's own form, read a slice at a time while the
    // user goes on: its length, a slice [utf8Start, utf8End) copied to out
    // (read on either side of the widget's gap, which is never moved), and
    // the marks of the shared pairs in a part (offsets from its start).
    std::int64_t utf8Length() const;
    void copyUtf8(std::int64_t utf8Start, std::int64_t utf8End, char *out) const;
    std::vector<cp950::SharedPair> sharedPairMarks(std::int64_t utf8Start, std::int64_t utf8End) const;
    // The whole text copied at once.
    TextCopy copyText() const;

    // Conversions between CP950 positions and the widget's UTF-8 positions.
    Pos toCp950(std::int64_t utf8Pos) const { return m_map.toCp950(utf8Pos); }
    std::int64_t toUtf8(Pos cp950Pos) const { return m_map.toUtf8(cp950Pos); }

    // The surface the text is drawn on (where the mouse acts), and the
    // horizontal scroll bar.
    QWidget *viewport() const;
    QScrollBar *horizontalScrollBar() const;

signals:
    // The text is about to change at a UTF-8 position (whoever changes it:
    // typing, commands, undo, loading).
    void textChanging(std::int64_t utf8Position);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // Local files dropped from a file manager (their paths); they are not
    // inserted as text.
    void filesDropped(const QStringList &paths);
    // The document's form changed (loading, setFormat).
    void formatChanged();
    // Text typed, pasted or dropped held `count` characters that CP950
    // lacks, which took their best-fit form or became '?'.
    void charactersReplaced(int count);

protected:
    // Keys and input sent to the editor area itself go to the widget, as
    // they would had it the focus.
    bool event(QEvent *e) override;

private:
    friend class EditorView;
    friend class EditorProbe;
    // What the widget's events do (EditorView hands them over).
    void viewKeyPress(QKeyEvent *e);
    void viewKeyRelease(QKeyEvent *e);
    void viewInputMethod(QInputMethodEvent *e);
    void viewMousePress(QMouseEvent *e);
    void viewMouseRelease(QMouseEvent *e);
    void viewMouseMove(QMouseEvent *e);
    void viewDrop(QDropEvent *e);
    void viewContextMenu(QContextMenuEvent *e);
    void viewFocusChanged(bool in);
    QByteArray viewFromMimeData(const QMimeData *source, bool &rectangular) const;
    bool viewCanInsertFromMimeData(const QMimeData *source) const;
    QMimeData *viewToMimeData(const QByteArray &text, bool rectangular) const;

    // The user action under way: none, or what its changes count as.
    enum class Action { None, Typing, Deleting, Other };

    // RAII marker for changes made by the program itself (no undo record).
    class ProgramChange;

    bool load(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile, bool checkUtf8);
    intptr_t sci(unsigned msg, uintptr_t w = 0, intptr_t l = 0) const;
    const char *rangePointer(std::int64_t utf8Pos, std::int64_t len) const;
    std::int64_t utf8LineStart(int docLine) const;
    int docLineCount() const;
    bool endsWithLineBreak() const;

    void configure(const QFont &font);
    // A character that stands for a pair sharing its character with another
    // pair (cp950::SharedPair) carries an indicator whose value is its pair;
    // the indicator moves with the text as it is edited.
    void markSharedPairs(std::int64_t utf8Base, const std::vector<cp950::SharedPair> &shared);
    // The document's bytes of a part of the widget's text.
    QByteArray bytesOf(std::int64_t utf8Start, std::int64_t utf8End) const;
    // The widget's form of a text in the document's bytes, line ends made
    // CR LF (the shared pairs listed in `shared`).
    QByteArray toWidget(const QByteArray &bytes, std::vector<cp950::SharedPair> &shared) const;
    bool unicode() const { return m_format.unicode(); }
    void queueScrollWidthFit();
    void fitScrollWidth();
    void onModified(int position, int type, int length);
    // Every change, as the position map reports it: the undo step and the
    // shared-pair marks follow it.
    void onChange(const PositionMap::Change &change);
    // Brings the position map up to date with a change the widget has made
    // since its last notification.
    void sync() const { m_map.catchUp(); }
    void beginUserAction(Action kind);
    void insertUtf8AtSelection(const QByteArray &utf8);
    // A command's replacement of the selection: the undo step when it
    // removes text (true), no undo record when it only inserts.
    bool replaceSelectedUtf8(const QByteArray &utf8);

    // A byte that is no character by itself (a lead byte standing alone,
    // half of two bytes that make no character) shows as a placeholder; an
    // edit next to one may change how the bytes around it read: a lead byte
    // that now has a partner reads as the pair. The text there is shown
    // again as its bytes read, so the screen shows what the file will read
    // back as. Notes where an edit lands next to such a byte...
    void noteEditPoints(const PositionMap::Change &change);
    // ...and, once the edit is done, shows the text there as its bytes read:
    // as part of the undo step just made (joinStep), or as the program's.
    void settleDecoding(bool joinStep);
    // Shows the text around an edit point as its bytes read; gives the start
    // of the part it looked at.
    std::int64_t redecodeAround(std::int64_t utf8Position);
    std::vector<std::int64_t> m_editPoints;
    bool m_settling = false;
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

    EditorView *m_view;
    PositionMap m_map;
    // A key event the widget left, on its way up to the window.
    QEvent *m_propagating = nullptr;
    // Who makes the change the widget announced last, and as what: the
    // undo step is told once the change is in place.
    struct ChangeContext
    {
        bool byUser = false;
        bool undoing = false;
        Action action = Action::None;
        unsigned serial = 0;
        bool dropped = false; // the insertion of fromMimeData's text
    } m_change;

    DocumentFormat m_format;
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
