#include "text/editorarea.h"

#include "text/codepage.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QScopeGuard>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <cstring>
#include <string.h>

namespace {

using Length = LineIndex::Length;

// CP950 lengths of the lines of a UTF-8 text, each with its line end (CR LF,
// lone CR or lone LF, the widget's own rule). The last entry is the text
// after the last line end, possibly empty.
std::vector<Length> lineLengths(const char *s, std::size_t n)
{
    std::vector<Length> out;
    std::size_t start = 0;
    while (start < n) {
        const auto *nl = static_cast<const char *>(std::memchr(s + start, '\n', n - start));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - s) : n;
        std::size_t seg = start;
        // Lone CRs before the LF each end a line of their own.
        while (seg < end) {
            const auto *cr = static_cast<const char *>(std::memchr(s + seg, '\r', end - seg));
            if (!cr)
                break;
            const std::size_t c = static_cast<std::size_t>(cr - s);
            if (nl && c + 1 == end)
                break; // CR LF
            out.push_back(cp950::lengthOfUtf8(s + seg, c + 1 - seg));
            seg = c + 1;
        }
        if (!nl) {
            out.push_back(cp950::lengthOfUtf8(s + seg, n - seg));
            return out;
        }
        out.push_back(cp950::lengthOfUtf8(s + seg, end + 1 - seg));
        start = end + 1;
    }
    out.push_back(0); // empty text, or the empty line after a final line end
    return out;
}

constexpr std::size_t kLoadChunk = 8u << 20;
// What goes in between two turns of the event loop while a file loads.
constexpr std::size_t kLoadSlice = 2u << 20;
// A line of more bytes than this is laid out a part at a time by the widget.
constexpr std::int64_t kLongLine = 1 << 20;

// The indicator that marks characters standing for a shared pair.
constexpr int kSharedPairIndicator = 8; // INDICATOR_CONTAINER: the first for applications

// The clipboard format that holds a text's CP950 bytes exactly.
const QString kBytesMimeType = QStringLiteral("application/x-plumora-cp950");

} // namespace

// Marks a change made by the program itself: no undo record is kept for it.
class EditorArea::ProgramChange
{
public:
    explicit ProgramChange(EditorArea *e, bool undoing = false) : m_e(e), m_undoing(undoing)
    {
        ++m_e->m_programDepth;
        if (undoing)
            m_e->m_undoing = true;
    }
    ~ProgramChange()
    {
        --m_e->m_programDepth;
        if (m_undoing)
            m_e->m_undoing = false;
    }

private:
    EditorArea *m_e;
    bool m_undoing;
};

namespace {

// The widget's own accessibility object turns every change into character
// offsets counted from the start of the document, a scan of the whole text
// per keystroke. The editor area gets a plain editable-text object instead.
QAccessibleInterface *editorAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("EditorArea"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

EditorArea::EditorArea(QWidget *parent) : QsciScintillaBase(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(editorAccessible), true);
    Q_UNUSED(accessibleInstalled);
    configure();
    m_undo.setTextSource([this](Pos from, Pos to) {
        return SingleStepUndo::Piece{QByteArray(rangePointer(from, to - from), static_cast<qsizetype>(to - from)),
                                     sharedPairMarks(from, to)};
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
}

EditorArea::~EditorArea() = default;

intptr_t EditorArea::sci(unsigned msg, uintptr_t w, intptr_t l) const
{
    return SendScintilla(msg, static_cast<unsigned long>(w), static_cast<long>(l));
}

void EditorArea::configure()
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
    sci(SCI_INDICSETSTYLE, kSharedPairIndicator, INDIC_HIDDEN);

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
        SendScintilla(SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>(key), shown.constData());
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

    setEditorFont(QFont(QApplication::font().family(), 12));
    m_index.assign({0});
}

// --- position layer -----------------------------------------------------------

const char *EditorArea::rangePointer(std::int64_t utf8Pos, std::int64_t len) const
{
    return reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, static_cast<uintptr_t>(utf8Pos), len));
}

std::int64_t EditorArea::utf8Length() const { return sci(SCI_GETLENGTH); }

int EditorArea::docLineCount() const { return static_cast<int>(sci(SCI_GETLINECOUNT)); }

std::int64_t EditorArea::utf8LineStart(int docLine) const
{
    if (docLine >= docLineCount())
        return utf8Length();
    return sci(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(docLine));
}

bool EditorArea::endsWithLineBreak() const
{
    const std::int64_t n = utf8Length();
    if (n == 0)
        return false;
    const char c = static_cast<char>(sci(SCI_GETCHARAT, static_cast<uintptr_t>(n - 1)));
    return c == '\n' || c == '\r';
}

EditorArea::Checkpoint EditorArea::checkpointAtOrBefore(int line, std::int64_t ls, std::int64_t length,
                                                       std::int64_t utf8Offset, LineIndex::Length cp950Offset) const
{
    // Ordinary lines are scanned from their start; only lines far longer
    // than any post's line get marks.
    constexpr std::int64_t kLongLine = 64 * 1024;
    constexpr std::int64_t kStep = 16 * 1024;
    if (length < kLongLine)
        return {0, 0};
    LongLine &c = m_longLine;
    if (c.line != line || c.start != ls) {
        c = LongLine{line, ls, {{0, 0}}};
    }
    // Extend the marks as far as the position asked for.
    const char *text = nullptr;
    while (c.marks.back().utf8 + kStep < length && c.marks.back().utf8 + kStep <= utf8Offset
           && c.marks.back().cp950 < cp950Offset) {
        if (!text)
            text = rangePointer(ls, length);
        const Checkpoint last = c.marks.back();
        std::int64_t next = last.utf8 + kStep;
        while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next; // a mark stands on a character's first byte
        c.marks.push_back({next, last.cp950 + cp950::lengthOfUtf8(text + last.utf8, static_cast<std::size_t>(next - last.utf8))});
    }
    // The last mark at or before the position (by whichever measure is given).
    auto it = std::upper_bound(c.marks.begin(), c.marks.end(), std::make_pair(utf8Offset, cp950Offset),
                               [](const std::pair<std::int64_t, LineIndex::Length> &v, const Checkpoint &m) {
                                   return v.first < m.utf8 || v.second < m.cp950;
                               });
    return *(it - 1);
}

void EditorArea::forgetCheckpointsFrom(std::int64_t position)
{
    LongLine &c = m_longLine;
    if (c.line < 0)
        return;
    if (position < c.start) {
        c = LongLine{};
        return;
    }
    // Text before the change is unchanged, and so are the marks in it.
    while (c.marks.size() > 1 && c.start + c.marks.back().utf8 > position)
        c.marks.pop_back();
}

EditorArea::Pos EditorArea::toCp950(std::int64_t u) const
{
    sync();
    u = std::clamp<std::int64_t>(u, 0, utf8Length());
    const int line = static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(u)));
    const std::int64_t ls = utf8LineStart(line);
    const Checkpoint from = checkpointAtOrBefore(line, ls, utf8LineStart(line + 1) - ls, u - ls,
                                                 std::numeric_limits<LineIndex::Length>::max());
    const std::int64_t a = ls + from.utf8;
    return m_index.startOf(line) + from.cp950
           + cp950::lengthOfUtf8(rangePointer(a, u - a), static_cast<std::size_t>(u - a));
}

std::int64_t EditorArea::toUtf8(Pos p) const
{
    sync();
    p = std::clamp<Pos>(p, 0, m_index.total());
    const int line = m_index.lineAt(p);
    const Pos offset = p - m_index.startOf(line);
    const std::int64_t ls = utf8LineStart(line);
    const std::int64_t le = utf8LineStart(line + 1);
    const Checkpoint from = checkpointAtOrBefore(line, ls, le - ls, std::numeric_limits<std::int64_t>::max(), offset);
    const char *text = rangePointer(ls + from.utf8, le - ls - from.utf8);
    const std::size_t rest = static_cast<std::size_t>(le - ls - from.utf8);
    std::size_t at = cp950::utf8OffsetOf(text, rest, offset - from.cp950);
    // Never between the CR and the LF of one line break.
    if (at > 0 && at < rest && text[at - 1] == '\r' && text[at] == '\n')
        --at;
    return ls + from.utf8 + static_cast<std::int64_t>(at);
}

void EditorArea::rebuildIndex()
{
    const std::int64_t n = utf8Length();
    const char *all = reinterpret_cast<const char *>(sci(SCI_GETCHARACTERPOINTER));
    m_index.assign(lineLengths(all, static_cast<std::size_t>(n)));
}

void EditorArea::onModified(int position, int type, int length)
{
    if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    applyPending(); // the widget has finished the change before this one
    forgetCheckpointsFrom(position);
    m_modified = m_modified || !m_loading; // a text being loaded is nothing changed
    Pending &p = m_pending;
    p.position = position;
    p.length = length;
    p.lineCountBefore = docLineCount();
    p.byUser = m_programDepth == 0;
    p.undoing = m_undoing;
    p.dropped = (type & SC_MOD_BEFOREINSERT) && m_mimeInsert;
    if (p.byUser) {
        if (m_action == Action::None)
            m_serial = m_undo.newAction(); // a change from outside any known user action stands alone
        p.action = m_action == Action::None ? Action::Other : m_action;
        p.serial = m_serial;
    }
    if (type & SC_MOD_BEFOREDELETE) {
        queueScrollWidthFit();
        p.kind = Pending::Delete;
        p.firstLine = static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position)));
        p.lastLine = static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position + length)));
        const char *deleted = rangePointer(position, length);
        p.cp950Length = cp950::lengthOfUtf8(deleted, static_cast<std::size_t>(length));
        noteForUndo(p, false, deleted); // the text is gone once the index catches up
    } else {
        p.kind = Pending::Insert; // its undo record is made once the text is in place
    }
}

void EditorArea::noteForUndo(const Pending &p, bool insert, const char *text)
{
    if (p.byUser) {
        const QByteArray changed(text, p.length);
        const SingleStepUndo::Kind kind = p.action == Action::Typing     ? SingleStepUndo::Kind::Typing
                                          : p.action == Action::Deleting ? SingleStepUndo::Kind::Deleting
                                                                         : SingleStepUndo::Kind::Other;
        if (insert)
            m_undo.userInserted(p.position, changed, kind, p.serial);
        else // the marks go with the text: the undo step keeps them
            m_undo.userRemoved(p.position, changed, kind, p.serial, sharedPairMarks(p.position, p.position + p.length));
    } else if (!p.undoing) {
        if (insert)
            m_undo.programInserted(p.position, p.length);
        else
            m_undo.programRemoved(p.position, p.length);
    }
}

void EditorArea::sync() const
{
    if (m_pending.kind != Pending::None)
        const_cast<EditorArea *>(this)->applyPending();
}

void EditorArea::applyPending()
{
    const Pending p = m_pending;
    if (p.kind == Pending::None)
        return;
    m_pending.kind = Pending::None;
    const int linesAdded = docLineCount() - p.lineCountBefore;
    if (linesAdded != 0)
        m_longLine = LongLine{};
    if (p.kind == Pending::Delete) {
        if (linesAdded == -(p.lastLine - p.firstLine) && m_index.lineCount() > p.lastLine) {
            if (p.firstLine == p.lastLine) {
                m_index.addToLength(p.firstLine, -p.cp950Length);
            } else {
                const Length before = m_index.startOf(p.lastLine + 1) - m_index.startOf(p.firstLine);
                m_index.setLength(p.firstLine, before - p.cp950Length);
                m_index.removeLines(p.firstLine + 1, p.lastLine - p.firstLine);
            }
        } else {
            rebuildIndex();
        }
    } else {
        const std::int64_t position = p.position, length = p.length;
        std::vector<Length> segments = lineLengths(rangePointer(position, length), static_cast<std::size_t>(length));
        const int line = static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position)));
        if (static_cast<int>(segments.size()) != linesAdded + 1 || m_index.lineCount() + linesAdded != docLineCount()) {
            rebuildIndex();
        } else if (linesAdded == 0) {
            m_index.addToLength(line, segments[0]);
        } else {
            // The old line is split: its text before the insertion stays on
            // it, its text after moves to the last new line. Scan whichever
            // part is shorter and derive the other from the old length.
            const Length oldLength = m_index.lengthOf(line);
            const std::int64_t ls = utf8LineStart(line);
            const std::int64_t prefix = position - ls;
            const std::int64_t suffixStart = position + length;
            const std::int64_t suffix = utf8LineStart(line + linesAdded + 1) - suffixStart;
            Length cpPrefix, cpSuffix;
            if (prefix <= suffix) {
                cpPrefix = cp950::lengthOfUtf8(rangePointer(ls, prefix), static_cast<std::size_t>(prefix));
                cpSuffix = oldLength - cpPrefix;
            } else {
                cpSuffix = cp950::lengthOfUtf8(rangePointer(suffixStart, suffix), static_cast<std::size_t>(suffix));
                cpPrefix = oldLength - cpSuffix;
            }
            segments.front() += cpPrefix;
            segments.back() += cpSuffix;
            m_index.setLength(line, segments.front());
            m_index.insertLines(line + 1, std::vector<Length>(segments.begin() + 1, segments.end()));
        }
        noteForUndo(p, true, rangePointer(position, length));
        if (m_mayHaveSharedPairs) {
            // New text never takes over a neighbour's mark; the program marks
            // what it inserts itself.
            sci(SCI_SETINDICATORCURRENT, kSharedPairIndicator);
            sci(SCI_INDICATORCLEARRANGE, static_cast<uintptr_t>(position), length);
        }
        if (p.dropped && m_mimeInsert) {
            const MimeInsert mime = std::move(*m_mimeInsert);
            m_mimeInsert.reset();
            const auto size = static_cast<std::size_t>(mime.utf8.size());
            if (length == mime.utf8.size() && std::memcmp(rangePointer(position, length), mime.utf8.constData(), size) == 0)
                markSharedPairs(position, mime.shared);
        }
    }
}

// --- undo -------------------------------------------------------------------

void EditorArea::beginUserAction(Action kind)
{
    m_action = kind;
    m_serial = m_undo.newAction();
}

void EditorArea::undo()
{
    applyPending();
    const std::optional<SingleStepUndo::Edit> edit
        = m_undo.undo([this](Pos pos, Pos length) { return sharedPairMarks(pos, pos + length); });
    if (!edit)
        return;
    {
        ProgramChange change(this, true);
        sci(SCI_SETTARGETRANGE, static_cast<uintptr_t>(edit->pos), edit->pos + edit->length);
        sci(SCI_REPLACETARGET, static_cast<uintptr_t>(edit->text.size()), reinterpret_cast<intptr_t>(edit->text.constData()));
    }
    markSharedPairs(edit->pos, edit->marks);
    const std::int64_t caret = edit->pos + edit->text.size();
    sci(SCI_SETSEL, static_cast<uintptr_t>(caret), caret);
}

// --- shared pairs -----------------------------------------------------------

void EditorArea::markSharedPairs(std::int64_t base, const std::vector<cp950::SharedPair> &shared)
{
    if (shared.empty())
        return;
    sync(); // the index and the marks of the inserted text first
    sci(SCI_SETINDICATORCURRENT, kSharedPairIndicator);
    for (const cp950::SharedPair &p : shared) {
        sci(SCI_SETINDICATORVALUE, p.code);
        sci(SCI_INDICATORFILLRANGE, static_cast<uintptr_t>(base + static_cast<std::int64_t>(p.utf8Offset)), 3);
    }
    m_mayHaveSharedPairs = true;
}

std::vector<cp950::SharedPair> EditorArea::sharedPairMarks(std::int64_t a, std::int64_t b) const
{
    std::vector<cp950::SharedPair> marks;
    if (!m_mayHaveSharedPairs)
        return marks;
    const char *utf8 = rangePointer(a, b - a);
    for (std::int64_t pos = a; pos < b;) {
        const auto code = static_cast<std::uint16_t>(sci(SCI_INDICATORVALUEAT, kSharedPairIndicator, pos));
        std::int64_t end = sci(SCI_INDICATOREND, kSharedPairIndicator, pos);
        if (end <= pos || end > b)
            end = b;
        if (const char16_t c = code ? cp950::sharedPairCharacter(code) : 0) {
            const char seq[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                 static_cast<char>(0x80 | (c & 0x3F))};
            for (std::int64_t p = pos - a; p + 3 <= end - a;) {
                const void *hit = memmem(utf8 + p, static_cast<std::size_t>(end - a - p), seq, 3);
                if (!hit)
                    break;
                const std::int64_t h = static_cast<const char *>(hit) - utf8;
                marks.push_back({static_cast<std::size_t>(h), code});
                p = h + 3;
            }
        }
        pos = end;
    }
    return marks;
}

QByteArray EditorArea::bytesOf(std::int64_t a, std::int64_t b) const
{
    const std::string_view utf8(rangePointer(a, b - a), static_cast<std::size_t>(b - a));
    QByteArray out = cp950::fromUtf8(utf8);
    cp950::restoreSharedPairs(utf8, out, sharedPairMarks(a, b));
    return out;
}

// --- text -------------------------------------------------------------------

QByteArray EditorArea::text() const
{
    return bytesOf(0, utf8Length());
}

QByteArray EditorArea::linesText(Lines which) const
{
    if (which == Lines::Real || !m_wordWrap) {
        QByteArray t = text();
        if (!t.isEmpty() && !t.endsWith('\n') && !t.endsWith('\r'))
            t.append("\r\n");
        return t;
    }
    QByteArray out;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        out.append(line(r, which));
        out.append("\r\n");
    }
    return out;
}

void EditorArea::setText(const QByteArray &cp950)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = cp950::toUtf8(std::string_view(cp950.constData(), cp950.size()), true, shared);
    ProgramChange change(this);
    sci(SCI_CLEARALL);
    m_mayHaveSharedPairs = false;
    sci(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), reinterpret_cast<intptr_t>(utf8.constData()));
    markSharedPairs(0, shared);
    sci(SCI_SETSEL, 0, 0);
    setModified(true);
}

QByteArray EditorArea::selectedText() const
{
    const std::int64_t a = sci(SCI_GETSELECTIONSTART), b = sci(SCI_GETSELECTIONEND);
    return bytesOf(a, b);
}

EditorArea::Pos EditorArea::selStart() const { return toCp950(sci(SCI_GETSELECTIONSTART)); }

EditorArea::Pos EditorArea::selLength() const { return toCp950(sci(SCI_GETSELECTIONEND)) - selStart(); }

void EditorArea::setSelStart(Pos start) { select(start, 0); }

void EditorArea::setSelLength(Pos length) { select(selStart(), length); }

void EditorArea::select(Pos start, Pos length)
{
    const std::int64_t a = toUtf8(start);
    const std::int64_t b = length > 0 ? toUtf8(start + length) : a;
    sci(SCI_SETSEL, static_cast<uintptr_t>(a), b);
    sci(SCI_SCROLLRANGE, static_cast<uintptr_t>(b), a);
}

void EditorArea::selectAll() { sci(SCI_SELECTALL); }

void EditorArea::replaceSelectionUtf8(const QByteArray &utf8)
{
    const std::int64_t a = sci(SCI_GETSELECTIONSTART), b = sci(SCI_GETSELECTIONEND);
    sci(SCI_SETTARGETRANGE, static_cast<uintptr_t>(a), b);
    sci(SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), reinterpret_cast<intptr_t>(utf8.constData()));
    const std::int64_t caret = a + utf8.size();
    sci(SCI_SETSEL, static_cast<uintptr_t>(caret), caret);
}

void EditorArea::insertUtf8AtSelection(const QByteArray &utf8)
{
    ProgramChange change(this);
    replaceSelectionUtf8(utf8);
}

void EditorArea::deleteSelection()
{
    if (sci(SCI_GETSELECTIONSTART) == sci(SCI_GETSELECTIONEND))
        return;
    insertUtf8AtSelection(QByteArray());
}

void EditorArea::replaceSelection(const QByteArray &cp950)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = cp950::toUtf8(std::string_view(cp950.constData(), cp950.size()), true, shared);
    const std::int64_t at = sci(SCI_GETSELECTIONSTART);
    insertUtf8AtSelection(utf8);
    markSharedPairs(at, shared);
}

void EditorArea::appendLine(const QByteArray &cp950Line)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray body = cp950::toUtf8(std::string_view(cp950Line.constData(), cp950Line.size()), true, shared);
    const bool lineFirst = utf8Length() == 0 || endsWithLineBreak();
    const QByteArray add = lineFirst ? body + "\r\n" : "\r\n" + body;
    const std::int64_t at = utf8Length() + (lineFirst ? 0 : 2);
    ProgramChange change(this);
    sci(SCI_APPENDTEXT, static_cast<uintptr_t>(add.size()), reinterpret_cast<intptr_t>(add.constData()));
    markSharedPairs(at, shared);
    sci(SCI_GOTOPOS, static_cast<uintptr_t>(utf8Length()));
}

EditorArea::Pos EditorArea::find(const QByteArray &needle, Pos from) const
{
    sync();
    if (needle.isEmpty() || from > m_index.total())
        return -1;
    // Whole characters in CP950 match exactly where their UTF-8 forms match,
    // and a UTF-8 match can only begin on a character: searching the UTF-8
    // text skips the occurrences that would split a character.
    std::vector<cp950::SharedPair> shared;
    const QByteArray u = cp950::toUtf8(std::string_view(needle.constData(), needle.size()), false, shared);
    // A character that two pairs share matches only where it stands for
    // the needle's own pair.
    const bool checkBytes = !shared.empty() || m_mayHaveSharedPairs;
    std::int64_t start = toUtf8(std::max<Pos>(from, 0));
    const std::int64_t n = utf8Length();
    while (start < n) {
        const char *hay = rangePointer(start, n - start);
        // memmem, not string_view::find: the latter stops at every copy of
        // the needle's first byte, and a Chinese needle's lead byte is
        // everywhere.
        const void *hit = memmem(hay, static_cast<std::size_t>(n - start), u.constData(), static_cast<std::size_t>(u.size()));
        if (!hit)
            return -1;
        const std::int64_t at = start + (static_cast<const char *>(hit) - hay);
        if (!checkBytes || bytesOf(at, at + u.size()) == needle)
            return toCp950(at);
        start = at + 1;
    }
    return -1;
}

// --- lines ------------------------------------------------------------------

int EditorArea::lineCount(Lines which) const
{
    if (which == Lines::AsLaidOut && m_wordWrap)
        return rowCount();
    if (utf8Length() == 0)
        return 0;
    return docLineCount() - (endsWithLineBreak() ? 1 : 0);
}

QByteArray EditorArea::line(int index, Lines which) const
{
    std::int64_t a = 0, b = 0;
    if (which == Lines::AsLaidOut && m_wordWrap) {
        if (index < 0 || index >= rowCount())
            return {};
        const int d = static_cast<int>(sci(SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(index)));
        const int sub = index - rowOfDocLine(d);
        const std::vector<std::int64_t> starts = rowStarts(d);
        if (sub < 0 || sub >= static_cast<int>(starts.size()))
            return {};
        a = starts[sub];
        b = sub + 1 < static_cast<int>(starts.size()) ? starts[sub + 1]
                                                      : sci(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(d));
    } else {
        if (index < 0 || index >= docLineCount())
            return {};
        a = utf8LineStart(index);
        b = sci(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(index));
    }
    return bytesOf(a, b);
}

int EditorArea::lineFromPosition(Pos pos, Lines which) const
{
    sync();
    if (which == Lines::AsLaidOut && m_wordWrap) {
        const std::int64_t u = toUtf8(pos);
        const int d = static_cast<int>(sci(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(u)));
        const std::vector<std::int64_t> starts = rowStarts(d);
        const auto sub = std::upper_bound(starts.begin(), starts.end(), u) - starts.begin() - 1;
        return rowOfDocLine(d) + static_cast<int>(std::max<std::ptrdiff_t>(sub, 0));
    }
    return m_index.lineAt(std::clamp<Pos>(pos, 0, m_index.total()));
}

EditorArea::Pos EditorArea::lineStart(int index, Lines which) const
{
    sync();
    if (index < 0)
        return -1;
    if (which == Lines::AsLaidOut && m_wordWrap) {
        const int rows = static_cast<int>(sci(SCI_VISIBLEFROMDOCLINE, static_cast<uintptr_t>(docLineCount() - 1)))
                         + static_cast<int>(sci(SCI_WRAPCOUNT, static_cast<uintptr_t>(docLineCount() - 1)));
        if (index >= rows)
            return -1;
        const int d = static_cast<int>(sci(SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(index)));
        const std::vector<std::int64_t> starts = rowStarts(d);
        const int sub = std::clamp(index - rowOfDocLine(d), 0, static_cast<int>(starts.size()) - 1);
        return toCp950(starts[sub]);
    }
    if (index >= m_index.lineCount())
        return -1;
    return m_index.startOf(index);
}

std::vector<std::int64_t> EditorArea::rowStarts(int docLine) const
{
    const std::int64_t ls = utf8LineStart(docLine);
    const std::int64_t le = sci(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(docLine));
    const int rows = static_cast<int>(sci(SCI_WRAPCOUNT, static_cast<uintptr_t>(docLine)));
    std::vector<std::int64_t> starts{ls};
    if (rows <= 1)
        return starts;
    const intptr_t y0 = sci(SCI_POINTYFROMPOSITION, 0, ls);
    const intptr_t h = std::max<intptr_t>(1, sci(SCI_TEXTHEIGHT, static_cast<uintptr_t>(docLine)));
    auto rowOf = [&](std::int64_t p) { return (sci(SCI_POINTYFROMPOSITION, 0, p) - y0 + h / 2) / h; };
    std::int64_t lo = ls;
    for (int r = 1; r < rows; ++r) {
        // The first position laid out on row r.
        std::int64_t a = lo + 1, b = le;
        while (a < b) {
            const std::int64_t mid = a + (b - a) / 2;
            if (rowOf(mid) >= r)
                b = mid;
            else
                a = mid + 1;
        }
        if (a >= le)
            break;
        starts.push_back(a);
        lo = a;
    }
    return starts;
}

int EditorArea::rowOfDocLine(int docLine) const
{
    return static_cast<int>(sci(SCI_VISIBLEFROMDOCLINE, static_cast<uintptr_t>(docLine)));
}

int EditorArea::rowCount() const
{
    if (utf8Length() == 0)
        return 0;
    int last = docLineCount() - 1;
    if (endsWithLineBreak())
        --last; // the empty line after the final line break is not a line
    return rowOfDocLine(last) + static_cast<int>(rowStarts(last).size());
}

// --- scroll bars ------------------------------------------------------------

void EditorArea::queueScrollWidthFit()
{
    // The widget widens its scrollable width to the widest line it has drawn
    // but never narrows it: after a deletion the horizontal bar would stay.
    if (m_scrollWidthFitQueued || !horizontalScrollBar()->isVisible())
        return;
    m_scrollWidthFitQueued = true;
    QMetaObject::invokeMethod(this, &EditorArea::fitScrollWidth, Qt::QueuedConnection);
}

void EditorArea::fitScrollWidth()
{
    m_scrollWidthFitQueued = false;
    // The widest line on screen; the widget widens again from there as it
    // draws wider lines.
    const int first = static_cast<int>(sci(SCI_GETFIRSTVISIBLELINE));
    const int rows = static_cast<int>(sci(SCI_LINESONSCREEN)) + 1;
    const int lines = docLineCount();
    intptr_t widest = 1;
    for (int r = first; r < first + rows; ++r) {
        const int d = static_cast<int>(sci(SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(r)));
        if (d >= lines)
            break;
        const std::int64_t lineStart = utf8LineStart(d);
        const intptr_t lineEnd = sci(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(d));
        if (lineEnd - lineStart > kLongLine)
            return; // wider than any screen, and measured to its end only as needed
        const intptr_t start = sci(SCI_POINTXFROMPOSITION, 0, lineStart);
        const intptr_t end = sci(SCI_POINTXFROMPOSITION, 0, lineEnd);
        widest = std::max(widest, end - start);
    }
    if (widest < sci(SCI_GETSCROLLWIDTH))
        sci(SCI_SETSCROLLWIDTH, static_cast<uintptr_t>(widest));
}

// --- state ------------------------------------------------------------------

void EditorArea::setModified(bool modified)
{
    m_modified = modified;
}

void EditorArea::clearText()
{
    {
        ProgramChange change(this);
        sci(SCI_CLEARALL);
    }
    m_mayHaveSharedPairs = false;
    m_undo.clear();
    setModified(false);
}

// The widget's own clipboard path turns NUL bytes into blanks and knows
// nothing of bytes that are no text: cut, copy and paste go through the
// clipboard here, with the exact bytes beside the text.
QMimeData *EditorArea::mimeDataFor(std::int64_t a, std::int64_t b) const
{
    const char *utf8 = rangePointer(a, b - a);
    auto *mime = new QMimeData;
    mime->setText(QString::fromUtf8(utf8, static_cast<qsizetype>(b - a)));
    mime->setData(kBytesMimeType, bytesOf(a, b));
    return mime;
}

void EditorArea::copy()
{
    const std::int64_t a = sci(SCI_GETSELECTIONSTART), b = sci(SCI_GETSELECTIONEND);
    if (a != b)
        QApplication::clipboard()->setMimeData(mimeDataFor(a, b));
}

void EditorArea::cut()
{
    if (sci(SCI_GETSELECTIONSTART) == sci(SCI_GETSELECTIONEND))
        return;
    copy();
    beginUserAction(Action::Other);
    replaceSelectionUtf8(QByteArray());
    m_action = Action::None;
    sci(SCI_SCROLLCARET);
}

void EditorArea::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !(mime->hasFormat(kBytesMimeType) || mime->hasText()))
        return;
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = decodeMime(mime, shared);
    const std::int64_t at = sci(SCI_GETSELECTIONSTART);
    beginUserAction(Action::Other);
    replaceSelectionUtf8(utf8);
    m_action = Action::None;
    markSharedPairs(at, shared);
    sci(SCI_SCROLLCARET);
}

void EditorArea::setEditorFont(const QFont &font)
{
    m_font = font;
    QsciScintillaBase::setFont(font);
    // The widget takes sizes in points; a font given in pixels is turned into
    // points at the screen's resolution (16 px at 96 dpi is 12 pt).
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    const QByteArray family = font.family().toUtf8();
    sci(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<intptr_t>(family.constData()));
    sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, static_cast<intptr_t>(points * 100 + 0.5));
    sci(SCI_STYLESETBOLD, STYLE_DEFAULT, font.bold());
    sci(SCI_STYLESETITALIC, STYLE_DEFAULT, font.italic());
    sci(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, font.underline());
    sci(SCI_STYLECLEARALL);
}

void EditorArea::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    const QRgb rgb = colour.rgb(); // the widget takes 0x00BBGGRR
    sci(SCI_STYLESETFORE, STYLE_DEFAULT, qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
    sci(SCI_STYLECLEARALL);
}

void EditorArea::setLayoutSlice(int utf8Bytes)
{
    constexpr unsigned kSetLayoutSlice = 9950; // a message of our build of the widget
    sci(kSetLayoutSlice, static_cast<uintptr_t>(utf8Bytes));
}

void EditorArea::setWordWrap(bool on)
{
    m_wordWrap = on;
    sci(SCI_SETWRAPMODE, on ? SC_WRAP_WORD : SC_WRAP_NONE);
}

// --- loading ------------------------------------------------------------------

void EditorArea::loadText(std::string_view bytes, const std::function<void()> &meanwhile)
{
    const char *data = bytes.data();
    const std::size_t n = bytes.size();
    {
        ProgramChange change(this);
        m_loading = true;
        const auto loaded = qScopeGuard([this] { m_loading = false; });
        sci(SCI_CLEARALL);
        m_undo.clear();
        setModified(false); // the old text is given up: nothing of it to keep
        m_mayHaveSharedPairs = false;
        // Room for the whole text (Big5 text grows by half in UTF-8), which
        // the widget takes as it is written.
        sci(SCI_ALLOCATE, static_cast<uintptr_t>(n + n / 2));
        const std::size_t chunk = meanwhile ? kLoadSlice : kLoadChunk;
        std::vector<cp950::SharedPair> shared;
        // Decode in chunks that end after a line break (or, in one very long
        // line, on a character boundary), so no more than one chunk of UTF-8
        // is held besides the widget's own copy.
        std::size_t start = 0;
        while (start < n) {
            std::size_t end = std::min(n, start + chunk);
            if (end < n) {
                const void *nl = memrchr(data + start, '\n', end - start);
                if (nl) {
                    end = static_cast<const char *>(nl) - data + 1;
                } else {
                    std::size_t i = start;
                    while (i < end)
                        i += cp950::charLength(bytes, i);
                    end = i;
                    if (data[end - 1] == '\r' && end < n && data[end] == '\n')
                        ++end;
                }
            }
            shared.clear();
            const QByteArray utf8 = cp950::toUtf8(std::string_view(data + start, end - start), true, shared);
            const std::int64_t at = utf8Length();
            sci(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), reinterpret_cast<intptr_t>(utf8.constData()));
            markSharedPairs(at, shared);
            start = end;
            if (meanwhile && start < n)
                meanwhile();
        }
        sci(SCI_SETSEL, 0, 0);
    }
}

// --- events -----------------------------------------------------------------

void EditorArea::keyPressEvent(QKeyEvent *e)
{
    if (m_loading) {
        e->ignore();
        return;
    }
    // Clipboard and undo keys of a plain text box, through our operations.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        undo();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // A Ctrl or Alt chord that is no command types nothing. (Characters
    // typed with AltGr come without these modifiers.)
    if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // A tab character, never indentation or a move of the focus.
        if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            beginUserAction(Action::Typing);
            const QByteArray tab("\t");
            const std::int64_t a = sci(SCI_GETSELECTIONSTART), b = sci(SCI_GETSELECTIONEND);
            sci(SCI_SETTARGETRANGE, static_cast<uintptr_t>(a), b);
            sci(SCI_REPLACETARGET, 1, reinterpret_cast<intptr_t>(tab.constData()));
            sci(SCI_SETSEL, static_cast<uintptr_t>(a + 1), a + 1);
            m_action = Action::None;
            e->accept();
            return;
        }
    }
    Action kind = Action::None;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        kind = Action::Deleting;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        kind = Action::Typing;
    else if (!e->text().isEmpty() && !e->text().at(0).isNull() && e->text().at(0).isPrint())
        kind = Action::Typing;
    else if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
        m_undo.breakRun(); // caret moves end a run of typing
    beginUserAction(kind);
    const QString shown = cp950::representable(e->text());
    if (shown != e->text()) {
        QKeyEvent filtered(e->type(), key, e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), shown, e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QsciScintillaBase::keyPressEvent(&filtered);
        e->setAccepted(filtered.isAccepted());
    } else {
        QsciScintillaBase::keyPressEvent(e);
    }
    m_action = Action::None;
}

void EditorArea::keyReleaseEvent(QKeyEvent *e)
{
    QsciScintillaBase::keyReleaseEvent(e);
    emit keyUp(e->key(), e->modifiers());
}

void EditorArea::inputMethodEvent(QInputMethodEvent *e)
{
    beginUserAction(Action::Typing);
    const QString commit = cp950::representable(e->commitString());
    if (commit != e->commitString()) {
        QInputMethodEvent filtered(e->preeditString(), e->attributes());
        filtered.setCommitString(commit, e->replacementStart(), e->replacementLength());
        QsciScintillaBase::inputMethodEvent(&filtered);
    } else {
        QsciScintillaBase::inputMethodEvent(e);
    }
    m_action = Action::None;
}

void EditorArea::mousePressEvent(QMouseEvent *e)
{
    m_undo.breakRun();
    beginUserAction(Action::Other); // a drag may move text: one step of its own
    // No rectangular selection: the Alt key plays no part in a plain text box.
    if (e->modifiers() & Qt::AltModifier) {
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::AltModifier);
        QsciScintillaBase::mousePressEvent(&plain);
    } else {
        QsciScintillaBase::mousePressEvent(e); // the middle button pastes
    }
    settleMimeInsert();
    m_action = Action::None;
}

void EditorArea::mouseMoveEvent(QMouseEvent *e)
{
    if (e->modifiers() & Qt::AltModifier) {
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::AltModifier);
        QsciScintillaBase::mouseMoveEvent(&plain);
        return;
    }
    QsciScintillaBase::mouseMoveEvent(e);
}

void EditorArea::mouseReleaseEvent(QMouseEvent *e)
{
    beginUserAction(Action::Other);
    QsciScintillaBase::mouseReleaseEvent(e);
    m_action = Action::None;
    emit mouseUp(e->button(), e->modifiers(), e->position().toPoint());
}

namespace {

// The paths of a drop made only of local files (a file manager's uri-list).
QStringList droppedFiles(const QMimeData *source)
{
    QStringList paths;
    if (!source || !source->hasUrls())
        return {};
    for (const QUrl &url : source->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

bool EditorArea::canInsertFromMimeData(const QMimeData *source) const
{
    return QsciScintillaBase::canInsertFromMimeData(source) || !droppedFiles(source).isEmpty();
}

void EditorArea::dropEvent(QDropEvent *e)
{
    if (m_loading) {
        e->ignore();
        return;
    }
    if (const QStringList files = droppedFiles(e->mimeData()); !files.isEmpty()) {
        e->acceptProposedAction();
        emit filesDropped(files);
        return;
    }
    beginUserAction(Action::Other);
    if (e->mimeData()->hasUrls() && e->mimeData()->hasText()) {
        // A link dragged from a browser: its text goes in, as any dropped
        // text (the widget itself would only report the link and drop it).
        QMimeData text;
        text.setText(e->mimeData()->text());
        QDropEvent plain(e->position(), e->possibleActions(), &text, e->buttons(), e->modifiers());
        QsciScintillaBase::dropEvent(&plain);
        e->setDropAction(plain.dropAction());
        e->setAccepted(plain.isAccepted());
    } else {
        QsciScintillaBase::dropEvent(e);
    }
    settleMimeInsert();
    m_action = Action::None;
}

void EditorArea::contextMenuEvent(QContextMenuEvent *e)
{
    if (m_popup) {
        m_popup->exec(e->globalPos());
        e->accept();
    } else {
        e->ignore();
    }
}

void EditorArea::focusInEvent(QFocusEvent *e)
{
    sci(SCI_HIDESELECTION, 0);
    QsciScintillaBase::focusInEvent(e);
}

void EditorArea::focusOutEvent(QFocusEvent *e)
{
    // The selection shows only while the editor has the focus.
    sci(SCI_HIDESELECTION, 1);
    QsciScintillaBase::focusOutEvent(e);
}

QMimeData *EditorArea::toMimeData(const QByteArray &text, bool rectangular) const
{
    // What the widget puts on the primary selection or drags away: the
    // selection, bytes included.
    const std::int64_t a = sci(SCI_GETSELECTIONSTART), b = sci(SCI_GETSELECTIONEND);
    if (a == b)
        return QsciScintillaBase::toMimeData(text, rectangular);
    return mimeDataFor(a, b);
}

QByteArray EditorArea::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    // Asked by the widget for a drop or a middle-click paste, which it
    // inserts itself.
    rectangular = false;
    std::vector<cp950::SharedPair> shared;
    QByteArray utf8 = decodeMime(source, shared);
    if (shared.empty())
        m_mimeInsert.reset();
    else
        m_mimeInsert = MimeInsert{utf8, std::move(shared)};
    return utf8;
}

void EditorArea::settleMimeInsert()
{
    // The dropped or pasted text is in (its marks with it), or the widget
    // did not insert it after all: either way it is done with.
    if (m_mimeInsert) {
        sync();
        m_mimeInsert.reset();
    }
}

QByteArray EditorArea::decodeMime(const QMimeData *source, std::vector<cp950::SharedPair> &shared) const
{
    if (source && source->hasFormat(kBytesMimeType)) {
        const QByteArray bytes = source->data(kBytesMimeType);
        return cp950::toUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true, shared);
    }
    if (!source || !source->hasText())
        return {};
    // Pasted and dropped text becomes CP950 text first: what CP950 lacks
    // turns into '?', line ends into CR LF.
    const QByteArray cp = cp950::fromUnicode(source->text());
    return cp950::toUtf8(std::string_view(cp.constData(), cp.size()), true);
}
