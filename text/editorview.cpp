#include "text/editorview.h"

#include "text/codepage.h"
#include "text/editorarea.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <tuple>

namespace {

using Sci = QsciScintillaBase;

// The piece of a text, [start, end), that holds a character offset: a
// character (with its combining marks), a word, a sentence or a line (its
// line break included). At the end of the text, the empty piece there.
// (Qt's own default of this loops for ever at the end of a text.)
std::pair<int, int> pieceAt(const QString &text, int offset, QAccessible::TextBoundaryType type)
{
    const int length = static_cast<int>(text.size());
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        const int start = offset == 0 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
        const int lf = static_cast<int>(text.indexOf(QLatin1Char('\n'), offset));
        return {start, lf < 0 ? length : lf + 1};
    }
    if (offset >= length)
        return {length, length};
    const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                                   : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                                       : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    const int start = finder.isAtBoundary() ? offset : std::max(static_cast<int>(finder.toPreviousBoundary()), 0);
    finder.setPosition(offset);
    const int end = static_cast<int>(finder.toNextBoundary());
    return {start, end <= 0 ? length : end};
}

// What a screen reader reads of the editor area: its text, caret and
// selection, counted in characters as Qt counts them (UTF-16 units, a line
// break two), and edits through the editor area's own operations.
//
// The widget's own accessibility object counts characters from the start of
// the document for every question and every change. Here the widget keeps a
// per-line index of character counts (made when a screen reader first asks
// for text, then kept up to date with every edit), so a character offset is
// found from its line's start, and only the part of the text asked for is
// read. Qt makes this object whenever the editor is shown, screen reader or
// not: until the first question no index is kept, for it costs a quarter of
// the time a large file takes to load.
class EditorAccessible final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface
{
public:
    explicit EditorAccessible(EditorView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // --- QAccessibleInterface ---------------------------------------------
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty() || !widget()->parentWidget())
            return own;
        if (t == QAccessible::Name)
            return widget()->parentWidget()->accessibleName();
        if (t == QAccessible::Description)
            return widget()->parentWidget()->accessibleDescription();
        return own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // --- offsets ------------------------------------------------------------
    int offsetOf(std::int64_t position) const
    {
        const intptr_t line = sci(Sci::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position));
        const intptr_t start = sci(Sci::SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line));
        return static_cast<int>(lineOffset(static_cast<int>(line))
                                + sci(Sci::SCI_COUNTCODEUNITS, static_cast<uintptr_t>(start), position));
    }
    std::int64_t positionOf(int offset) const
    {
        offset = std::clamp(offset, 0, characterCount());
        const int line = static_cast<int>(
            sci(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<uintptr_t>(offset), indexed()));
        const intptr_t start = sci(Sci::SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line));
        const intptr_t within = offset - lineOffset(line);
        if (within == 0)
            return start;
        const intptr_t position = sci(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<uintptr_t>(start), within);
        // An offset between the two halves of a character beyond 16 bits
        // stands for that character.
        if (position <= start)
            return sci(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<uintptr_t>(start), within - 1);
        return position;
    }

    // --- QAccessibleTextInterface -----------------------------------------
    int characterCount() const override { return static_cast<int>(lineOffset(view()->lineCount())); }
    QString text(int startOffset, int endOffset) const override
    {
        const std::int64_t from = positionOf(startOffset), to = positionOf(endOffset);
        if (to <= from)
            return {};
        QByteArray utf8(static_cast<qsizetype>(to - from), Qt::Uninitialized);
        view()->area().copyUtf8(from, to, utf8.data());
        return QString::fromUtf8(utf8);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        return around(Side::Before, offset, type, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return around(Side::At, offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return around(Side::After, offset, type, startOffset, endOffset);
    }

    int cursorPosition() const override { return offsetOf(sci(Sci::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int offset) override
    {
        EditorArea &area = view()->area();
        area.setSelStart(area.toCp950(positionOf(offset)));
    }
    int selectionCount() const override
    {
        return sci(Sci::SCI_GETSELECTIONSTART) != sci(Sci::SCI_GETSELECTIONEND) ? 1 : 0;
    }
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *startOffset = offsetOf(sci(Sci::SCI_GETSELECTIONSTART));
        *endOffset = offsetOf(sci(Sci::SCI_GETSELECTIONEND));
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override
    {
        if (index == 0)
            setCursorPosition(cursorPosition());
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            selectOffsets(startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const std::int64_t position = positionOf(offset);
        const auto x = static_cast<int>(sci(Sci::SCI_POINTXFROMPOSITION, 0, position));
        const auto y = static_cast<int>(sci(Sci::SCI_POINTYFROMPOSITION, 0, position));
        const std::int64_t next = positionOf(offset + 1);
        const auto height = static_cast<int>(sci(Sci::SCI_TEXTHEIGHT, static_cast<uintptr_t>(view()->lineOf(position))));
        int width = static_cast<int>(sci(Sci::SCI_POINTXFROMPOSITION, 0, next)) - x;
        if (width <= 0 || sci(Sci::SCI_POINTYFROMPOSITION, 0, next) != y)
            width = static_cast<int>(view()->sciText(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, " "));
        return QRect(view()->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        const intptr_t position = sci(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<uintptr_t>(local.x()), local.y());
        return position < 0 ? -1 : offsetOf(position);
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        sci(Sci::SCI_SCROLLRANGE, static_cast<uintptr_t>(positionOf(endIndex)), positionOf(startIndex));
    }
    // One font and colour throughout: no attributes, over the whole text.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // --- QAccessibleEditableTextInterface ---------------------------------
    void deleteText(int startOffset, int endOffset) override
    {
        if (selectOffsets(startOffset, endOffset))
            view()->area().deleteSelection();
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (selectOffsets(startOffset, endOffset) || startOffset == endOffset)
            view()->area().replaceSelection(cp950::fromUnicode(text));
    }

    // --- what changed -------------------------------------------------------
    void announceSelection()
    {
        const int caret = cursorPosition();
        int start = 0, end = 0;
        selection(0, &start, &end);
        if (caret != m_caret) {
            m_caret = caret;
            QAccessibleTextCursorEvent moved(widget(), caret);
            QAccessible::updateAccessibility(&moved);
        }
        if (start != m_selectionStart || end != m_selectionEnd) {
            m_selectionStart = start;
            m_selectionEnd = end;
            QAccessibleTextSelectionEvent selected(widget(), start, end);
            selected.setCursorPosition(caret);
            QAccessible::updateAccessibility(&selected);
        }
    }

private:
    enum class Side { Before, At, After };

    // How far from the offset asked about a line is read for words,
    // sentences and line ends: a line of megabytes is not read whole.
    static constexpr int kReach = 4096;

    EditorView *view() const { return static_cast<EditorView *>(widget()); }
    intptr_t sci(unsigned msg, uintptr_t w = 0, intptr_t l = 0) const { return view()->sci(msg, w, l); }

    // The character offset at which a line starts; past the last line, the
    // text's length.
    std::int64_t lineOffset(int line) const
    {
        line = std::min(line, view()->lineCount());
        return sci(Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<uintptr_t>(line), indexed());
    }
    // The index of character counts, made on first use.
    intptr_t indexed() const
    {
        if (!m_indexed) {
            sci(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
            m_indexed = true;
        }
        return Sci::SC_LINECHARACTERINDEX_UTF16;
    }
    mutable bool m_indexed = false;

    // The text before, at or after an offset by Qt's rules, applied to the
    // offset's line and the lines either side of it.
    QString around(Side side, int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const
    {
        *startOffset = *endOffset = -1;
        const int count = characterCount();
        if (offset == -1)
            offset = count;
        if (offset < 0 || offset > count)
            return {};
        if (type == QAccessible::NoBoundary) {
            if (side != Side::At)
                return {};
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        const int line = static_cast<int>(
            sci(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<uintptr_t>(offset), indexed()));
        const int from = static_cast<int>(std::max<std::int64_t>(lineOffset(std::max(line - 1, 0)), offset - kReach));
        const int to = static_cast<int>(std::min<std::int64_t>(lineOffset(line + 2), std::int64_t(offset) + kReach));
        const QString piece = text(from, to);
        const int length = static_cast<int>(piece.size());
        auto [start, end] = pieceAt(piece, offset - from, type);
        if (side == Side::Before) {
            if (start == 0)
                return {};
            std::tie(start, end) = pieceAt(piece, start - 1, type);
        } else if (side == Side::After) {
            if (end >= length)
                return {};
            std::tie(start, end) = pieceAt(piece, end, type);
        }
        *startOffset = start + from;
        *endOffset = end + from;
        return piece.mid(start, end - start);
    }

    // Selects between two offsets through the editor area; false when it
    // takes no edits now (a file is still loading).
    bool selectOffsets(int startOffset, int endOffset)
    {
        EditorArea &area = view()->area();
        if (area.isLoading())
            return false;
        const EditorArea::Pos a = area.toCp950(positionOf(std::min(startOffset, endOffset)));
        const EditorArea::Pos b = area.toCp950(positionOf(std::max(startOffset, endOffset)));
        area.select(a, b - a);
        return b > a;
    }

    int m_caret = -1;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

EditorAccessible *accessibleOf(EditorView *view)
{
    return dynamic_cast<EditorAccessible *>(QAccessible::queryAccessibleInterface(view));
}

QAccessibleInterface *editorAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("EditorView"))
        return new EditorAccessible(static_cast<EditorView *>(object));
    return nullptr;
}

} // namespace

EditorView::EditorView(EditorArea &area) : QsciScintillaBase(&area), m_area(area)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(editorAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("text"));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &EditorView::announceSelection);
}

void EditorView::announceSelection(int updated)
{
    if (!QAccessible::isActive() || !(updated & SC_UPDATE_SELECTION))
        return;
    m_area.sync(); // a change not yet announced goes first
    if (EditorAccessible *accessible = accessibleOf(this))
        accessible->announceSelection();
}

void EditorView::announceChange(const PositionMap::Change &change)
{
    if (!QAccessible::isActive())
        return;
    EditorAccessible *accessible = accessibleOf(this);
    if (!accessible)
        return;
    const QString text = QString::fromUtf8(change.utf8, static_cast<qsizetype>(change.length));
    const int offset = accessible->offsetOf(change.position);
    if (change.kind == PositionMap::Change::Insert) {
        QAccessibleTextInsertEvent inserted(this, offset, text);
        QAccessible::updateAccessibility(&inserted);
    } else {
        QAccessibleTextRemoveEvent removed(this, offset, text);
        QAccessible::updateAccessibility(&removed);
    }
}

void EditorView::configurePlainTextBox()
{
    // A document without style bytes: we never colour text, and it halves
    // the memory a large post needs.
    const intptr_t doc = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, doc);
    sci(SCI_RELEASEDOCUMENT, 0, doc);
    // With no lexer the widget asks for the text it is about to draw to be
    // styled, and until someone says it is, it asks again on every paint,
    // throwing away the lines it has laid out each time (for a line of
    // megabytes, a comparison of the whole line): the text as it stands is
    // styled.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        const intptr_t styled = sci(SCI_GETENDSTYLED);
        if (position > styled) {
            sci(SCI_STARTSTYLING, static_cast<uintptr_t>(styled));
            sci(SCI_SETSTYLING, static_cast<uintptr_t>(position - styled), 0);
        }
    });

    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    sci(SCI_SETEOLMODE, SC_EOL_CRLF);
    sci(SCI_SETPASTECONVERTENDINGS, 1);
    sci(SCI_SETUNDOCOLLECTION, 0); // undo is ours (single step)
    sci(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    for (int m = 0; m < 5; ++m)
        sci(SCI_SETMARGINWIDTHN, m, 0);
    sci(SCI_SETMARGINLEFT, 0, 2);
    sci(SCI_USEPOPUP, SC_POPUP_NEVER);
    sci(SCI_SETMULTIPLESELECTION, 0);
    sci(SCI_SETADDITIONALSELECTIONTYPING, 0);
    sci(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0);
    sci(SCI_SETVIRTUALSPACEOPTIONS, 0);
    sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    sci(SCI_SETSCROLLWIDTH, 1);
    sci(SCI_SETENDATLASTLINE, 1);
    sci(SCI_SETWRAPMODE, SC_WRAP_NONE);
    sci(SCI_SETWRAPVISUALFLAGS, SC_WRAPVISUALFLAG_NONE);
    sci(SCI_SETCARETLINEVISIBLE, 0);
    sci(SCI_SETINDENTATIONGUIDES, SC_IV_NONE);
    sci(SCI_SETVIEWWS, SCWS_INVISIBLE);
    sci(SCI_SETVIEWEOL, 0);
    sci(SCI_SETTABWIDTH, 8);
    sci(SCI_SETUSETABS, 1);
    sci(SCI_SETTABINDENTS, 0);
    sci(SCI_SETBACKSPACEUNINDENTS, 0);
    sci(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    sci(SCI_HIDESELECTION, 1); // no focus yet
    sci(SCI_SETSELFORE, 1, static_cast<intptr_t>(0xFFFFFF));
    sci(SCI_SETSELBACK, 1, static_cast<intptr_t>(0x6A240A)); // BGR: a system-like blue

    // Bytes that are not CP950 text show as their hex value in a box.
    for (int b = 0; b < 256; ++b) {
        char key[5];
        const char32_t c = cp950::kPlaceholderBase + b;
        key[0] = static_cast<char>(0xF0 | (c >> 18));
        key[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        key[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        key[3] = static_cast<char>(0x80 | (c & 0x3F));
        key[4] = 0;
        const QByteArray shown = "x" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        sciText(SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>(key), shown.constData());
    }

    // Only the keys of a plain text box. Clipboard and undo keys are handled
    // in keyPressEvent so they go through our own operations.
    sci(SCI_CLEARALLCMDKEYS);
    struct Binding { int key; int mods; unsigned cmd; };
    static const Binding bindings[] = {
        {SCK_DOWN, 0, SCI_LINEDOWN},          {SCK_DOWN, SCMOD_SHIFT, SCI_LINEDOWNEXTEND},
        {SCK_UP, 0, SCI_LINEUP},              {SCK_UP, SCMOD_SHIFT, SCI_LINEUPEXTEND},
        {SCK_LEFT, 0, SCI_CHARLEFT},          {SCK_LEFT, SCMOD_SHIFT, SCI_CHARLEFTEXTEND},
        {SCK_RIGHT, 0, SCI_CHARRIGHT},        {SCK_RIGHT, SCMOD_SHIFT, SCI_CHARRIGHTEXTEND},
        {SCK_LEFT, SCMOD_CTRL, SCI_WORDLEFT}, {SCK_LEFT, SCMOD_CTRL | SCMOD_SHIFT, SCI_WORDLEFTEXTEND},
        {SCK_RIGHT, SCMOD_CTRL, SCI_WORDRIGHT}, {SCK_RIGHT, SCMOD_CTRL | SCMOD_SHIFT, SCI_WORDRIGHTEXTEND},
        {SCK_HOME, 0, SCI_HOMEDISPLAY},       {SCK_HOME, SCMOD_SHIFT, SCI_HOMEDISPLAYEXTEND},
        {SCK_END, 0, SCI_LINEENDDISPLAY},     {SCK_END, SCMOD_SHIFT, SCI_LINEENDDISPLAYEXTEND},
        {SCK_HOME, SCMOD_CTRL, SCI_DOCUMENTSTART}, {SCK_HOME, SCMOD_CTRL | SCMOD_SHIFT, SCI_DOCUMENTSTARTEXTEND},
        {SCK_END, SCMOD_CTRL, SCI_DOCUMENTEND}, {SCK_END, SCMOD_CTRL | SCMOD_SHIFT, SCI_DOCUMENTENDEXTEND},
        {SCK_PRIOR, 0, SCI_PAGEUP},           {SCK_PRIOR, SCMOD_SHIFT, SCI_PAGEUPEXTEND},
        {SCK_NEXT, 0, SCI_PAGEDOWN},          {SCK_NEXT, SCMOD_SHIFT, SCI_PAGEDOWNEXTEND},
        {SCK_DOWN, SCMOD_CTRL, SCI_LINESCROLLDOWN}, {SCK_UP, SCMOD_CTRL, SCI_LINESCROLLUP},
        {SCK_INSERT, 0, SCI_EDITTOGGLEOVERTYPE},
        {SCK_ESCAPE, 0, SCI_CANCEL},
        {SCK_BACK, 0, SCI_DELETEBACK},        {SCK_BACK, SCMOD_SHIFT, SCI_DELETEBACK},
        {SCK_BACK, SCMOD_CTRL, SCI_DELWORDLEFT},
        {SCK_DELETE, 0, SCI_CLEAR},           {SCK_DELETE, SCMOD_CTRL, SCI_DELWORDRIGHT},
        {SCK_RETURN, 0, SCI_NEWLINE},         {SCK_RETURN, SCMOD_SHIFT, SCI_NEWLINE},
    };
    for (const Binding &b : bindings)
        sci(SCI_ASSIGNCMDKEY, static_cast<uintptr_t>(b.key + (b.mods << 16)), b.cmd);

}

std::int64_t EditorView::lineStart(int line) const
{
    if (line >= lineCount())
        return length();
    return sci(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line));
}

bool EditorView::event(QEvent *e)
{
    m_area.m_propagating = nullptr;
    const bool handled = QsciScintillaBase::event(e);
    // A key the widget leaves goes on to the editor area (and its window):
    // that is no key to hand back to the widget.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride
         || e->type() == QEvent::InputMethod)
        && !e->isAccepted())
        m_area.m_propagating = e;
    return handled;
}

void EditorView::keyPressEvent(QKeyEvent *e) { m_area.viewKeyPress(e); }
void EditorView::keyReleaseEvent(QKeyEvent *e) { m_area.viewKeyRelease(e); }
void EditorView::inputMethodEvent(QInputMethodEvent *e) { m_area.viewInputMethod(e); }
void EditorView::mousePressEvent(QMouseEvent *e) { m_area.viewMousePress(e); }
void EditorView::mouseReleaseEvent(QMouseEvent *e) { m_area.viewMouseRelease(e); }
void EditorView::mouseMoveEvent(QMouseEvent *e) { m_area.viewMouseMove(e); }
void EditorView::dropEvent(QDropEvent *e) { m_area.viewDrop(e); }
void EditorView::contextMenuEvent(QContextMenuEvent *e) { m_area.viewContextMenu(e); }

void EditorView::focusInEvent(QFocusEvent *e)
{
    m_area.viewFocusChanged(true);
    QsciScintillaBase::focusInEvent(e);
}

void EditorView::focusOutEvent(QFocusEvent *e)
{
    m_area.viewFocusChanged(false);
    QsciScintillaBase::focusOutEvent(e);
}

QByteArray EditorView::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    return m_area.viewFromMimeData(source, rectangular);
}

bool EditorView::canInsertFromMimeData(const QMimeData *source) const
{
    return m_area.viewCanInsertFromMimeData(source);
}

QMimeData *EditorView::toMimeData(const QByteArray &text, bool rectangular) const
{
    return m_area.viewToMimeData(text, rectangular);
}

