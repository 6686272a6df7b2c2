#include "text/editorarea.h"

#include "text/codepage.h"
#include "text/editorview.h"
#include "text/prefault.h"

#include <QApplication>
#include <QScopeGuard>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <future>
#include <limits>
#include <cstring>
#include <string.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using Sci = QsciScintillaBase;

// A file is decoded and given to the widget in parts of this size.
constexpr std::size_t kLoadPart = 2u << 20;
// What goes in between two turns of the event loop while a file loads: each
// turn draws the grown text, which lays out the lines on screen again and
// costs about as much as taking a part in.
constexpr std::size_t kLoadSlice = 8u << 20;
// A line of more bytes than this is laid out a part at a time by the widget.
constexpr std::int64_t kLongLine = 1 << 20;
// While a file loads, the widget's room is faulted in this far ahead of the
// text: what is left of it past the end of the text stays untouched.
constexpr std::size_t kRoomAhead = 8u << 20;

// One part of a file being loaded and what the widget gets for it.
struct DecodedPart
{
    std::string_view part;
    bool asIs = false; // a UTF-8 part whose line ends are all CR LF: the widget takes its bytes
    bool valid = true; // a UTF-8 part that was to be checked is valid UTF-8
    QByteArray utf8;
    std::vector<cp950::SharedPair> shared;
    std::vector<PositionMap::Length> lines; // the lines' lengths, as the position map counts them

    void decode(bool unicode, bool checkUtf8)
    {
        shared.clear();
        lines.clear();
        valid = !checkUtf8 || QByteArrayView(part.data(), static_cast<qsizetype>(part.size())).isValidUtf8();
        asIs = unicode && docformat::crLfOnly(part);
        if (asIs) {
            lines = PositionMap::utf8LineLengths(part.data(), part.size());
        } else if (unicode) {
            utf8 = docformat::withCrLf(part);
            lines = PositionMap::utf8LineLengths(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        } else {
            cp950::toUtf8Lines(part, utf8, shared, lines);
        }
    }
};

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

// --- the editor area ------------------------------------------------------------

EditorArea::EditorArea(QWidget *parent, const QFont &font)
    : QFrame(parent), m_view(new EditorView(*this)), m_map(*m_view)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setFrameShape(QFrame::NoFrame);
    setFocusProxy(m_view);
    setFocusPolicy(m_view->focusPolicy());
    configure(font);
    m_map.setListener([this](const PositionMap::Change &change) { onChange(change); });
    m_undo.setTextSource([this](Pos from, Pos to) {
        return SingleStepUndo::Piece{QByteArray(rangePointer(from, to - from), static_cast<qsizetype>(to - from)),
                                     sharedPairMarks(from, to)};
    });
    connect(m_view, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
}

EditorArea::~EditorArea()
{
    // The widget goes first, while the editor area it reports to is whole:
    // QWidget's own teardown would still send it events (hiding it) after
    // the editor area's part of the object is gone.
    delete m_view;
}

intptr_t EditorArea::sci(unsigned msg, uintptr_t w, intptr_t l) const { return m_view->sci(msg, w, l); }

QWidget *EditorArea::viewport() const { return m_view->viewport(); }

QScrollBar *EditorArea::horizontalScrollBar() const { return m_view->horizontalScrollBar(); }

bool EditorArea::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        if (e == m_propagating) {
            m_propagating = nullptr; // left by the widget: on to the window
            break;
        }
        // Sent to the editor area itself: the widget takes it, and what it
        // leaves has gone on from there to the window already.
        QCoreApplication::sendEvent(m_view, e);
        m_propagating = nullptr;
        e->accept();
        return true;
    default:
        break;
    }
    return QFrame::event(e);
}

QFont EditorArea::defaultFont()
{
    return QFont(QApplication::font().family(), 12);
}

void EditorArea::configure(const QFont &font)
{
    // The font first: the widget measures its font when it is given its
    // document, and each font it measures is a font loaded.
    setEditorFont(font);
    m_view->configurePlainTextBox();
    sci(Sci::SCI_INDICSETSTYLE, kSharedPairIndicator, Sci::INDIC_HIDDEN);
    m_map.rebuild();
}

// --- position layer -----------------------------------------------------------

const char *EditorArea::rangePointer(std::int64_t utf8Pos, std::int64_t len) const { return m_view->range(utf8Pos, len); }

std::int64_t EditorArea::utf8Length() const { return m_view->length(); }

int EditorArea::docLineCount() const { return m_view->lineCount(); }

std::int64_t EditorArea::utf8LineStart(int docLine) const { return m_view->lineStart(docLine); }

bool EditorArea::endsWithLineBreak() const
{
    const std::int64_t n = utf8Length();
    if (n == 0)
        return false;
    const char c = static_cast<char>(sci(Sci::SCI_GETCHARAT, static_cast<uintptr_t>(n - 1)));
    return c == '\n' || c == '\r';
}

void EditorArea::onModified(int position, int type, int length)
{
    if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
        return;
    m_map.catchUp(); // the change before this one is in place, and told
    m_modified = m_modified || !m_loading; // a text being loaded is nothing changed
    ChangeContext &c = m_change;
    c.byUser = m_programDepth == 0;
    c.undoing = m_undoing;
    c.dropped = (type & Sci::SC_MOD_BEFOREINSERT) && m_mimeInsert;
    if (c.byUser) {
        if (m_action == Action::None)
            m_serial = m_undo.newAction(); // a change from outside any known user action stands alone
        c.action = m_action == Action::None ? Action::Other : m_action;
        c.serial = m_serial;
    }
    if (type & Sci::SC_MOD_BEFOREDELETE) {
        queueScrollWidthFit();
        m_map.aboutToRemove(position, length);
    } else {
        m_map.aboutToInsert(position, length);
    }
    emit textChanging(position);
}

namespace {

// Whether the four UTF-8 bytes at s are the placeholder of a byte that is
// no character by itself: a lead byte standing alone, one half of two bytes
// that make no character, or a byte no text holds.
bool isPlaceholderAt(const char *s)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    return u[0] == 0xF3 && u[1] == 0xB0 && (u[2] >= 0x80 && u[2] <= 0x83);
}

} // namespace

void EditorArea::noteEditPoints(const PositionMap::Change &change)
{
    if (unicode())
        return; // every byte of UTF-8 text reads the same whatever its neighbours
    const bool insert = change.kind == PositionMap::Change::Insert;
    // Earlier notes of this action move with the text.
    for (std::int64_t &at : m_editPoints) {
        if (insert && change.position <= at)
            at += change.length;
        else if (!insert && change.position + change.length <= at)
            at -= change.length;
        else if (!insert && change.position < at)
            at = change.position;
    }
    if (m_loading || m_settling)
        return;
    // How bytes read depends on the bytes before them only through bytes
    // that are no character by themselves: an edit next to one of those may
    // change how the text around it reads.
    const std::int64_t n = utf8Length();
    auto placeholderEndingAt = [&](std::int64_t p) { return p >= 4 && p <= n && isPlaceholderAt(rangePointer(p - 4, 4)); };
    auto placeholderStartingAt = [&](std::int64_t p) { return p >= 0 && p + 4 <= n && isPlaceholderAt(rangePointer(p, 4)); };
    const std::int64_t end = change.position + change.length;
    if (insert) {
        if (placeholderEndingAt(change.position) || placeholderStartingAt(change.position))
            m_editPoints.push_back(change.position);
        if (placeholderEndingAt(end) || placeholderStartingAt(end))
            m_editPoints.push_back(end);
    } else if (placeholderEndingAt(change.position) || placeholderStartingAt(end)) {
        m_editPoints.push_back(change.position); // still before the removal: what follows it comes next
    }
}

void EditorArea::settleDecoding(bool joinStep)
{
    m_map.catchUp(); // the last change noted too
    if (m_editPoints.empty())
        return;
    std::vector<std::int64_t> spots;
    spots.swap(m_editPoints);
    // From the end: a fix never moves the spots before it.
    std::sort(spots.rbegin(), spots.rend());
    spots.erase(std::unique(spots.begin(), spots.end()), spots.end());
    const Action action = m_action;
    const unsigned serial = m_serial;
    std::optional<ProgramChange> program;
    if (joinStep && m_undo.canUndo()) {
        // Part of the change just made: the undo step takes it in.
        m_action = Action::Other;
        m_serial = m_undo.stepAction();
    } else {
        program.emplace(this);
    }
    m_settling = true;
    // A point inside the part an earlier one looked at is settled with it.
    std::int64_t settledFrom = std::numeric_limits<std::int64_t>::max();
    for (const std::int64_t at : spots) {
        if (at < settledFrom)
            settledFrom = redecodeAround(at);
    }
    m_settling = false;
    m_editPoints.clear();
    m_action = action;
    m_serial = serial;
}

std::int64_t EditorArea::redecodeAround(std::int64_t at)
{
    if (at < 0 || at > utf8Length())
        return at;
    // The bytes read the same from any byte that follows one outside the
    // lead-byte range (it ends whatever came before it), and from a line's
    // start. Between the nearest such point before the edit and the nearest
    // after it, the text is shown again as its bytes read; outside them
    // nothing the edit did can change how the bytes read.
    const int line = m_view->lineOf(at);
    const std::int64_t lineStart = m_view->lineStart(line);
    const std::int64_t lineEnd = sci(Sci::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line));
    // Whether the character at u (of n UTF-8 bytes) ends with a byte that
    // ends anything before it.
    auto endsOutsideLeadRange = [this](std::int64_t u, std::int64_t n) {
        const QByteArray b = cp950::fromUtf8(std::string_view(rangePointer(u, n), static_cast<std::size_t>(n)));
        return b.isEmpty() || !cp950::isLeadByte(static_cast<unsigned char>(b.back()));
    };
    auto charLengthAt = [this](std::int64_t u) {
        const auto b = static_cast<unsigned char>(*rangePointer(u, 1));
        return std::int64_t(b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2);
    };
    std::int64_t from = at;
    while (from > lineStart) {
        std::int64_t p = from - 1;
        while (p > lineStart && (static_cast<unsigned char>(*rangePointer(p, 1)) & 0xC0) == 0x80)
            --p;
        if (endsOutsideLeadRange(p, from - p))
            break;
        from = p;
    }
    std::int64_t to = at;
    while (to < lineEnd) {
        const std::int64_t n = charLengthAt(to);
        to += n;
        if (endsOutsideLeadRange(to - n, n))
            break;
    }
    const QByteArray bytes = bytesOf(from, to);
    std::vector<cp950::SharedPair> shared;
    const QByteArray fresh = cp950::toUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), false, shared);
    const std::int64_t oldLength = to - from;
    if (fresh.size() == oldLength
        && (oldLength == 0 || std::memcmp(rangePointer(from, oldLength), fresh.constData(), static_cast<std::size_t>(oldLength)) == 0))
        return from; // reads as it shows
    // The bytes stay as they are, and so do the CP950 positions of the
    // caret and the selection's other end.
    const Pos anchor = toCp950(sci(Sci::SCI_GETANCHOR)), caret = toCp950(sci(Sci::SCI_GETCURRENTPOS));
    sci(Sci::SCI_SETTARGETRANGE, static_cast<uintptr_t>(from), to);
    sci(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(fresh.size()), reinterpret_cast<intptr_t>(fresh.constData()));
    markSharedPairs(from, shared);
    sci(Sci::SCI_SETSEL, static_cast<uintptr_t>(toUtf8(anchor)), toUtf8(caret));
    return from;
}

void EditorArea::onChange(const PositionMap::Change &change)
{
    m_view->announceChange(change);
    const ChangeContext &c = m_change;
    const bool insert = change.kind == PositionMap::Change::Insert;
    // change.utf8 points into the widget's buffer, which any further look
    // at the text may move: what is kept of it is copied first.
    const bool dropped = insert && c.dropped && m_mimeInsert;
    QByteArray changed;
    if (c.byUser || dropped)
        changed = QByteArray(change.utf8, static_cast<qsizetype>(change.length));
    if (c.byUser) {
        const SingleStepUndo::Kind kind = c.action == Action::Typing     ? SingleStepUndo::Kind::Typing
                                          : c.action == Action::Deleting ? SingleStepUndo::Kind::Deleting
                                                                         : SingleStepUndo::Kind::Other;
        if (insert)
            m_undo.userInserted(change.position, changed, kind, c.serial);
        else // the marks go with the text: the undo step keeps them
            m_undo.userRemoved(change.position, changed, kind, c.serial,
                               sharedPairMarks(change.position, change.position + change.length));
    } else if (!c.undoing) {
        if (insert)
            m_undo.programInserted(change.position, change.length);
        else
            m_undo.programRemoved(change.position, change.length);
    }
    noteEditPoints(change);
    if (!insert)
        return;
    if (m_mayHaveSharedPairs) {
        // New text never takes over a neighbour's mark; the program marks
        // what it inserts itself.
        sci(Sci::SCI_SETINDICATORCURRENT, kSharedPairIndicator);
        sci(Sci::SCI_INDICATORCLEARRANGE, static_cast<uintptr_t>(change.position), change.length);
    }
    if (dropped) {
        const MimeInsert mime = std::move(*m_mimeInsert);
        m_mimeInsert.reset();
        if (changed == mime.utf8)
            markSharedPairs(change.position, mime.shared);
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
    m_map.catchUp();
    const std::optional<SingleStepUndo::Edit> edit
        = m_undo.undo([this](Pos pos, Pos length) { return sharedPairMarks(pos, pos + length); });
    if (!edit)
        return;
    {
        ProgramChange change(this, true);
        sci(Sci::SCI_SETTARGETRANGE, static_cast<uintptr_t>(edit->pos), edit->pos + edit->length);
        sci(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(edit->text.size()), reinterpret_cast<intptr_t>(edit->text.constData()));
    }
    markSharedPairs(edit->pos, edit->marks);
    const std::int64_t caret = edit->pos + edit->text.size();
    sci(Sci::SCI_SETSEL, static_cast<uintptr_t>(caret), caret);
    settleDecoding(true);
}

// --- shared pairs -----------------------------------------------------------

void EditorArea::markSharedPairs(std::int64_t base, const std::vector<cp950::SharedPair> &shared)
{
    if (shared.empty())
        return;
    sync(); // the index and the marks of the inserted text first
    sci(Sci::SCI_SETINDICATORCURRENT, kSharedPairIndicator);
    for (const cp950::SharedPair &p : shared) {
        sci(Sci::SCI_SETINDICATORVALUE, p.code);
        sci(Sci::SCI_INDICATORFILLRANGE, static_cast<uintptr_t>(base + static_cast<std::int64_t>(p.utf8Offset)), 3);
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
        const auto code = static_cast<std::uint16_t>(sci(Sci::SCI_INDICATORVALUEAT, kSharedPairIndicator, pos));
        std::int64_t end = sci(Sci::SCI_INDICATOREND, kSharedPairIndicator, pos);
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

namespace {

// The one way from the widget's form of a text to the bytes a file holds.
QByteArray fileBytesOf(std::string_view utf8, const std::vector<cp950::SharedPair> &marks)
{
    QByteArray out = cp950::fromUtf8(utf8);
    cp950::restoreSharedPairs(utf8, out, marks);
    return out;
}

} // namespace

QByteArray TextCopy::fileBytes() const
{
    if (format.unicode())
        return docformat::fileBytes(utf8, format);
    return fileBytesOf(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), marks);
}

QByteArray EditorArea::bytesOf(std::int64_t a, std::int64_t b) const
{
    if (unicode())
        return QByteArray(rangePointer(a, b - a), static_cast<qsizetype>(b - a));
    return fileBytesOf(std::string_view(rangePointer(a, b - a), static_cast<std::size_t>(b - a)), sharedPairMarks(a, b));
}

QByteArray EditorArea::toWidget(const QByteArray &bytes, std::vector<cp950::SharedPair> &shared) const
{
    const std::string_view v(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!unicode())
        return cp950::toUtf8(v, true, shared);
    return docformat::crLfOnly(v) ? bytes : docformat::withCrLf(v);
}

QByteArray EditorArea::fromCp950(const QByteArray &cp950) const
{
    if (!unicode())
        return cp950;
    return cp950::toUnicode(std::string_view(cp950.constData(), static_cast<std::size_t>(cp950.size()))).toUtf8();
}

QByteArray EditorArea::encode(const QString &text, int *changed) const
{
    if (changed)
        *changed = 0;
    return unicode() ? text.toUtf8() : cp950::fromUnicode(text, changed);
}

QString EditorArea::decode(const QByteArray &bytes) const
{
    if (unicode())
        return QString::fromUtf8(bytes);
    return cp950::toUnicode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray EditorArea::fileBytes() const
{
    return unicode() ? docformat::fileBytes(text(), m_format) : text();
}

QByteArray EditorArea::textIn(const DocumentFormat &format, int *changed) const
{
    if (changed)
        *changed = 0;
    if (format.unicode() == unicode())
        return text();
    m_map.catchUp();
    // The widget holds the text as Unicode already, the shared pairs as
    // their characters.
    const std::int64_t n = utf8Length();
    const QString shown = QString::fromUtf8(rangePointer(0, n), static_cast<qsizetype>(n));
    if (!format.unicode())
        return cp950::fromUnicode(shown, changed);
    // A byte that is no character has none to keep.
    QString plain;
    plain.reserve(shown.size());
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (it->isHighSurrogate() && it + 1 != shown.cend()
            && cp950::isPlaceholder(QChar::surrogateToUcs4(*it, *(it + 1)))) {
            plain.append(QChar(QChar::ReplacementCharacter));
            ++it;
            if (changed)
                ++*changed;
        } else {
            plain.append(*it);
        }
    }
    return plain.toUtf8();
}

void EditorArea::setFormat(const DocumentFormat &format)
{
    if (format.unicode() == unicode()) {
        m_format = format;
        emit formatChanged();
        return;
    }
    const QByteArray converted = textIn(format);
    const bool modified = m_modified;
    m_format = format;
    m_map.setUnicode(format.unicode());
    setText(converted);
    m_undo.clear();
    setModified(modified);
    emit formatChanged();
}

void EditorArea::copyUtf8(std::int64_t from, std::int64_t to, char *out) const
{
    // Read on either side of the buffer's gap: asking for a range across it
    // would make the widget move it, which costs as much as copying the text
    // behind it.
    const std::int64_t gap = std::clamp<std::int64_t>(sci(Sci::SCI_GETGAPPOSITION), from, to);
    for (const auto &[a, b] : {std::pair{from, gap}, std::pair{gap, to}}) {
        if (b > a)
            std::memcpy(out + (a - from), rangePointer(a, b - a), static_cast<std::size_t>(b - a));
    }
}

TextCopy EditorArea::copyText() const
{
    const std::int64_t n = utf8Length();
    TextCopy copy{QByteArray(static_cast<qsizetype>(n), Qt::Uninitialized), sharedPairMarks(0, n), m_format};
    copyUtf8(0, n, copy.utf8.data());
    return copy;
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
    const QByteArray utf8 = toWidget(cp950, shared);
    ProgramChange change(this);
    sci(Sci::SCI_CLEARALL);
    m_mayHaveSharedPairs = false;
    sci(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), reinterpret_cast<intptr_t>(utf8.constData()));
    markSharedPairs(0, shared);
    m_editPoints.clear(); // read whole: it shows as its bytes read
    sci(Sci::SCI_SETSEL, 0, 0);
    setModified(true);
}

QByteArray EditorArea::selectedText() const
{
    const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
    return bytesOf(a, b);
}

EditorArea::Pos EditorArea::selStart() const { return toCp950(sci(Sci::SCI_GETSELECTIONSTART)); }

EditorArea::Pos EditorArea::selLength() const { return toCp950(sci(Sci::SCI_GETSELECTIONEND)) - selStart(); }

void EditorArea::setSelStart(Pos start) { select(start, 0); }

void EditorArea::setSelLength(Pos length) { select(selStart(), length); }

void EditorArea::select(Pos start, Pos length)
{
    const std::int64_t a = toUtf8(start);
    const std::int64_t b = length > 0 ? toUtf8(start + length) : a;
    sci(Sci::SCI_SETSEL, static_cast<uintptr_t>(a), b);
    sci(Sci::SCI_SCROLLRANGE, static_cast<uintptr_t>(b), a);
}

void EditorArea::selectAll() { sci(Sci::SCI_SELECTALL); }

void EditorArea::replaceSelectionUtf8(const QByteArray &utf8)
{
    const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
    sci(Sci::SCI_SETTARGETRANGE, static_cast<uintptr_t>(a), b);
    sci(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), reinterpret_cast<intptr_t>(utf8.constData()));
    const std::int64_t caret = a + utf8.size();
    sci(Sci::SCI_SETSEL, static_cast<uintptr_t>(caret), caret);
}

void EditorArea::insertUtf8AtSelection(const QByteArray &utf8)
{
    ProgramChange change(this);
    replaceSelectionUtf8(utf8);
}

bool EditorArea::replaceSelectedUtf8(const QByteArray &utf8)
{
    const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
    if (a == b) {
        insertUtf8AtSelection(utf8);
        return false;
    }
    // Text that goes is never lost: the replacement is the undo step.
    beginUserAction(Action::Other);
    replaceSelectionUtf8(utf8);
    m_action = Action::None;
    return true;
}

void EditorArea::deleteSelection()
{
    if (sci(Sci::SCI_GETSELECTIONSTART) == sci(Sci::SCI_GETSELECTIONEND))
        return;
    replaceSelectedUtf8(QByteArray());
    settleDecoding(true);
}

void EditorArea::replaceSelection(const QByteArray &cp950)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = toWidget(cp950, shared);
    const std::int64_t at = sci(Sci::SCI_GETSELECTIONSTART);
    const bool step = replaceSelectedUtf8(utf8);
    markSharedPairs(at, shared);
    settleDecoding(step);
}

void EditorArea::replaceAllText(const QByteArray &cp950)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = toWidget(cp950, shared);
    sci(Sci::SCI_SETSEL, 0, utf8Length());
    const bool step = replaceSelectedUtf8(utf8);
    markSharedPairs(0, shared);
    settleDecoding(step);
    sci(Sci::SCI_SETSEL, 0, 0);
    setModified(true);
}

void EditorArea::appendLine(const QByteArray &cp950Line)
{
    std::vector<cp950::SharedPair> shared;
    const QByteArray body = toWidget(cp950Line, shared);
    const bool lineFirst = utf8Length() == 0 || endsWithLineBreak();
    const QByteArray add = lineFirst ? body + "\r\n" : "\r\n" + body;
    const std::int64_t at = utf8Length() + (lineFirst ? 0 : 2);
    ProgramChange change(this);
    sci(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(add.size()), reinterpret_cast<intptr_t>(add.constData()));
    markSharedPairs(at, shared);
    settleDecoding(false);
    sci(Sci::SCI_GOTOPOS, static_cast<uintptr_t>(utf8Length()));
}

EditorArea::Pos EditorArea::find(const QByteArray &needle, Pos from) const
{
    if (needle.isEmpty() || from > m_map.total())
        return -1;
    // Whole characters in CP950 match exactly where their UTF-8 forms match,
    // and a UTF-8 match can only begin on a character: searching the UTF-8
    // text skips the occurrences that would split a character.
    std::vector<cp950::SharedPair> shared;
    const QByteArray u = unicode() ? needle : cp950::toUtf8(std::string_view(needle.constData(), needle.size()), false, shared);
    // A character that two pairs share matches only where it stands for
    // the needle's own pair.
    const bool checkBytes = !unicode() && (!shared.empty() || m_mayHaveSharedPairs);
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
        const int d = static_cast<int>(sci(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(index)));
        const int sub = index - rowOfDocLine(d);
        const std::vector<std::int64_t> starts = rowStarts(d);
        if (sub < 0 || sub >= static_cast<int>(starts.size()))
            return {};
        a = starts[sub];
        b = sub + 1 < static_cast<int>(starts.size()) ? starts[sub + 1]
                                                      : sci(Sci::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(d));
    } else {
        if (index < 0 || index >= docLineCount())
            return {};
        a = utf8LineStart(index);
        b = sci(Sci::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(index));
    }
    return bytesOf(a, b);
}

int EditorArea::lineFromPosition(Pos pos, Lines which) const
{
    sync();
    if (which == Lines::AsLaidOut && m_wordWrap) {
        const std::int64_t u = toUtf8(pos);
        const int d = static_cast<int>(sci(Sci::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(u)));
        const std::vector<std::int64_t> starts = rowStarts(d);
        const auto sub = std::upper_bound(starts.begin(), starts.end(), u) - starts.begin() - 1;
        return rowOfDocLine(d) + static_cast<int>(std::max<std::ptrdiff_t>(sub, 0));
    }
    return m_map.lineAt(pos);
}

EditorArea::Pos EditorArea::lineStart(int index, Lines which) const
{
    sync();
    if (index < 0)
        return -1;
    if (which == Lines::AsLaidOut && m_wordWrap) {
        const int rows = static_cast<int>(sci(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<uintptr_t>(docLineCount() - 1)))
                         + static_cast<int>(sci(Sci::SCI_WRAPCOUNT, static_cast<uintptr_t>(docLineCount() - 1)));
        if (index >= rows)
            return -1;
        const int d = static_cast<int>(sci(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(index)));
        const std::vector<std::int64_t> starts = rowStarts(d);
        const int sub = std::clamp(index - rowOfDocLine(d), 0, static_cast<int>(starts.size()) - 1);
        return toCp950(starts[sub]);
    }
    if (index >= m_map.lineCount())
        return -1;
    return m_map.lineStartOf(index);
}

std::vector<std::int64_t> EditorArea::rowStarts(int docLine) const
{
    const std::int64_t ls = utf8LineStart(docLine);
    const std::int64_t le = sci(Sci::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(docLine));
    const int rows = static_cast<int>(sci(Sci::SCI_WRAPCOUNT, static_cast<uintptr_t>(docLine)));
    std::vector<std::int64_t> starts{ls};
    if (rows <= 1)
        return starts;
    const intptr_t y0 = sci(Sci::SCI_POINTYFROMPOSITION, 0, ls);
    const intptr_t h = std::max<intptr_t>(1, sci(Sci::SCI_TEXTHEIGHT, static_cast<uintptr_t>(docLine)));
    auto rowOf = [&](std::int64_t p) { return (sci(Sci::SCI_POINTYFROMPOSITION, 0, p) - y0 + h / 2) / h; };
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
    return static_cast<int>(sci(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<uintptr_t>(docLine)));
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
    const int first = static_cast<int>(sci(Sci::SCI_GETFIRSTVISIBLELINE));
    const int rows = static_cast<int>(sci(Sci::SCI_LINESONSCREEN)) + 1;
    const int lines = docLineCount();
    intptr_t widest = 1;
    for (int r = first; r < first + rows; ++r) {
        const int d = static_cast<int>(sci(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<uintptr_t>(r)));
        if (d >= lines)
            break;
        const std::int64_t lineStart = utf8LineStart(d);
        const intptr_t lineEnd = sci(Sci::SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(d));
        if (lineEnd - lineStart > kLongLine)
            return; // wider than any screen, and measured to its end only as needed
        const intptr_t start = sci(Sci::SCI_POINTXFROMPOSITION, 0, lineStart);
        const intptr_t end = sci(Sci::SCI_POINTXFROMPOSITION, 0, lineEnd);
        widest = std::max(widest, end - start);
    }
    if (widest < sci(Sci::SCI_GETSCROLLWIDTH))
        sci(Sci::SCI_SETSCROLLWIDTH, static_cast<uintptr_t>(widest));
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
        sci(Sci::SCI_CLEARALL);
    }
    m_mayHaveSharedPairs = false;
    m_undo.clear();
    setModified(false);
    m_editPoints.clear();
}

// The widget's own clipboard path turns NUL bytes into blanks and knows
// nothing of bytes that are no text: cut, copy and paste go through the
// clipboard here, with the exact bytes beside the text.
QMimeData *EditorArea::mimeDataFor(std::int64_t a, std::int64_t b) const
{
    const char *utf8 = rangePointer(a, b - a);
    auto *mime = new QMimeData;
    mime->setText(QString::fromUtf8(utf8, static_cast<qsizetype>(b - a)));
    if (!unicode()) // UTF-8 text is its bytes
        mime->setData(kBytesMimeType, bytesOf(a, b));
    return mime;
}

void EditorArea::copy()
{
    const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
    if (a != b)
        QApplication::clipboard()->setMimeData(mimeDataFor(a, b));
}

void EditorArea::cut()
{
    if (sci(Sci::SCI_GETSELECTIONSTART) == sci(Sci::SCI_GETSELECTIONEND))
        return;
    copy();
    beginUserAction(Action::Other);
    replaceSelectionUtf8(QByteArray());
    settleDecoding(true);
    m_action = Action::None;
    sci(Sci::SCI_SCROLLCARET);
}

void EditorArea::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !(mime->hasFormat(kBytesMimeType) || mime->hasText()))
        return;
    std::vector<cp950::SharedPair> shared;
    const QByteArray utf8 = decodeMime(mime, shared);
    const std::int64_t at = sci(Sci::SCI_GETSELECTIONSTART);
    beginUserAction(Action::Other);
    replaceSelectionUtf8(utf8);
    markSharedPairs(at, shared);
    settleDecoding(true);
    m_action = Action::None;
    sci(Sci::SCI_SCROLLCARET);
}

qreal EditorArea::pointSize(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // As the font reports it once loaded (QFontInfo), without loading it:
    // its pixels at the logical resolution of the screens.
    int dpi = 100;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        dpi = 96;
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInchY());
    return font.pixelSize() * 72.0 / dpi;
}

void EditorArea::setEditorFont(const QFont &font)
{
    m_font = font;
    m_view->setFont(font);
    // The widget takes sizes in points; a font given in pixels is turned into
    // points at the screen's resolution (16 px at 96 dpi is 12 pt).
    const qreal points = pointSize(font);
    const QByteArray family = font.family().toUtf8();
    sci(Sci::SCI_STYLESETFONT, Sci::STYLE_DEFAULT, reinterpret_cast<intptr_t>(family.constData()));
    sci(Sci::SCI_STYLESETSIZEFRACTIONAL, Sci::STYLE_DEFAULT, static_cast<intptr_t>(points * 100 + 0.5));
    sci(Sci::SCI_STYLESETBOLD, Sci::STYLE_DEFAULT, font.bold());
    sci(Sci::SCI_STYLESETITALIC, Sci::STYLE_DEFAULT, font.italic());
    sci(Sci::SCI_STYLESETUNDERLINE, Sci::STYLE_DEFAULT, font.underline());
    sci(Sci::SCI_STYLECLEARALL);
}

void EditorArea::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    const QRgb rgb = colour.rgb(); // the widget takes 0x00BBGGRR
    sci(Sci::SCI_STYLESETFORE, Sci::STYLE_DEFAULT, qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
    sci(Sci::SCI_STYLECLEARALL);
}

void EditorArea::setLayoutSlice(int utf8Bytes)
{
    constexpr unsigned kSetLayoutSlice = 9950; // a message of our build of the widget
    sci(kSetLayoutSlice, static_cast<uintptr_t>(utf8Bytes));
}

void EditorArea::setWordWrap(bool on)
{
    m_wordWrap = on;
    sci(Sci::SCI_SETWRAPMODE, on ? Sci::SC_WRAP_WORD : Sci::SC_WRAP_NONE);
}

// --- loading ------------------------------------------------------------------

void EditorArea::loadText(std::string_view bytes, const std::function<void()> &meanwhile)
{
    loadText(bytes, DocumentFormat{}, meanwhile);
}

void EditorArea::loadText(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile)
{
    load(bytes, format, meanwhile, false);
}

bool EditorArea::loadCheckingUtf8(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile)
{
    return load(bytes, format, meanwhile, format.unicode());
}

bool EditorArea::load(std::string_view bytes, const DocumentFormat &format, const std::function<void()> &meanwhile, bool checkUtf8)
{
    bool valid = true; // what checkUtf8 found
    const char *data = bytes.data();
    const std::size_t n = bytes.size();
    {
        ProgramChange change(this);
        m_loading = true;
        const auto loaded = qScopeGuard([this] { m_loading = false; });
        sci(Sci::SCI_CLEARALL);
        m_undo.clear();
        setModified(false); // the old text is given up: nothing of it to keep
        m_mayHaveSharedPairs = false;
        const bool formChanged = !(m_format == format);
        if (format.unicode() != unicode())
            m_map.setUnicode(format.unicode());
        m_format = format;
        if (formChanged)
            emit formatChanged();
        // Room for the whole text (Big5 text grows by half in UTF-8), which
        // the widget takes as it is written.
        sci(Sci::SCI_ALLOCATE, static_cast<uintptr_t>(n + n / 2));
        // The room is fresh memory, whose pages a helper faults in ahead.
        const auto roomStart = sci(Sci::SCI_GETCHARACTERPOINTER);
        Prefault widgetRoom(reinterpret_cast<char *>(roomStart), n + n / 2, 1, 0, kRoomAhead);
        const bool wide = unicode();
        // Cut in parts that end after a line break (or, in one very long
        // line, on a character boundary), so no more than a few parts of
        // UTF-8 are held besides the widget's own copy.
        auto partEnd = [&](std::size_t start) {
            std::size_t end = std::min(n, start + kLoadPart);
            if (end < n) {
                const void *nl = memrchr(data + start, '\n', end - start);
                if (nl) {
                    end = static_cast<const char *>(nl) - data + 1;
                } else if (wide) {
                    while (end > start && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
                        --end;
                    if (data[end - 1] == '\r' && data[end] == '\n')
                        ++end;
                } else {
                    std::size_t i = start;
                    while (i < end)
                        i += cp950::charLength(bytes, i);
                    end = i;
                    if (data[end - 1] == '\r' && end < n && data[end] == '\n')
                        ++end;
                }
            }
            return end;
        };
        // The parts are decoded on other threads, a few ahead of the one the
        // widget takes here, each into a room of its own kept from part to
        // part. Only the file's bytes are shared, and they stay as they are.
        const int rooms = helperThreads() + 1;
        std::vector<DecodedPart> decoded(static_cast<std::size_t>(rooms));
        std::vector<std::future<void>> pending(decoded.size()); // after `decoded`: gone first, waited for
        const auto policy = rooms > 1 ? std::launch::async : std::launch::deferred;
        std::size_t cut = 0; // where the next part to decode starts
        std::size_t sinceTurn = 0; // bytes taken since the event loop last ran
        auto decodeNext = [&](std::size_t room) {
            if (cut >= n)
                return;
            DecodedPart &d = decoded[room];
            const std::size_t end = partEnd(cut);
            d.part = std::string_view(data + cut, end - cut);
            cut = end;
            pending[room] = std::async(policy, [&d, wide, checkUtf8] { d.decode(wide, checkUtf8); });
        };
        for (std::size_t room = 0; room < decoded.size(); ++room)
            decodeNext(room);
        for (std::size_t room = 0; pending[room].valid(); room = (room + 1) % decoded.size()) {
            pending[room].get(); // rethrows what the decoding threw
            DecodedPart &d = decoded[room];
            if (d.part.data() == data && d.part.size() < n) {
                // Room for as many lines as the first part promises, and a
                // tenth more, so the line tables grow once, not step by step;
                // but no more than lines of 16 bytes would need, lest a start
                // of blank lines make room for a hundred times the lines.
                constexpr unsigned kAllocateLines = 2089; // a message of our build of the widget
                const double perByte = static_cast<double>(d.lines.size()) / static_cast<double>(d.part.size());
                const auto expected = std::min(static_cast<std::size_t>(perByte * static_cast<double>(n) * 1.1), n / 16) + 16;
                m_map.reserveLines(expected);
                sci(kAllocateLines, expected);
            }
            valid = valid && d.valid;
            const std::int64_t at = utf8Length();
            // The lines' lengths came with the part, measured off this
            // thread: the position map takes them instead of measuring.
            const std::string_view in = d.asIs ? d.part : std::string_view(d.utf8.constData(), static_cast<std::size_t>(d.utf8.size()));
            if (!in.empty())
                m_map.expectInsert(static_cast<std::int64_t>(in.size()), std::move(d.lines));
            sci(Sci::SCI_APPENDTEXT, in.size(), reinterpret_cast<intptr_t>(in.data()));
            markSharedPairs(at, d.shared);
            const bool last = d.part.data() + d.part.size() == data + n;
            sinceTurn += d.part.size();
            widgetRoom.wrote(static_cast<std::size_t>(utf8Length()));
            decodeNext(room);
            if (meanwhile && !last && sinceTurn >= kLoadSlice) {
                meanwhile();
                sinceTurn = 0;
            }
        }
        // What the helper faulted in past the end of the text is no text:
        // it goes back (the widget never reads its room), unless the widget
        // has moved the text elsewhere meanwhile.
        if (sci(Sci::SCI_GETCHARACTERPOINTER) == roomStart)
            widgetRoom.stop(static_cast<std::size_t>(utf8Length()) + 1);
        m_editPoints.clear();
        sci(Sci::SCI_SETSEL, 0, 0);
    }
#if defined(__GLIBC__)
    // The decoding threads' rooms were taken from their own heaps, which keep
    // freed memory: it goes back to the system now, not with the program.
    malloc_trim(0);
#endif
    return valid;
}

// --- events -----------------------------------------------------------------

void EditorArea::viewKeyPress(QKeyEvent *e)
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
            const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
            sci(Sci::SCI_SETTARGETRANGE, static_cast<uintptr_t>(a), b);
            sci(Sci::SCI_REPLACETARGET, 1, reinterpret_cast<intptr_t>(tab.constData()));
            sci(Sci::SCI_SETSEL, static_cast<uintptr_t>(a + 1), a + 1);
            settleDecoding(true);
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
    int changed = 0;
    const QString shown = unicode() ? e->text() : cp950::representable(e->text(), &changed);
    if (changed > 0)
        emit charactersReplaced(changed);
    if (shown != e->text()) {
        QKeyEvent filtered(e->type(), key, e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), shown, e->isAutoRepeat(), static_cast<quint16>(e->count()));
        m_view->baseKeyPress(&filtered);
        e->setAccepted(filtered.isAccepted());
    } else {
        m_view->baseKeyPress(e);
    }
    settleDecoding(true);
    m_action = Action::None;
}

void EditorArea::viewKeyRelease(QKeyEvent *e)
{
    m_view->baseKeyRelease(e);
    emit keyUp(e->key(), e->modifiers());
}

void EditorArea::viewInputMethod(QInputMethodEvent *e)
{
    beginUserAction(Action::Typing);
    int changed = 0;
    const QString commit = unicode() ? e->commitString() : cp950::representable(e->commitString(), &changed);
    if (changed > 0)
        emit charactersReplaced(changed);
    if (commit != e->commitString()) {
        QInputMethodEvent filtered(e->preeditString(), e->attributes());
        filtered.setCommitString(commit, e->replacementStart(), e->replacementLength());
        m_view->baseInputMethod(&filtered);
    } else {
        m_view->baseInputMethod(e);
    }
    settleDecoding(true);
    m_action = Action::None;
}

void EditorArea::viewMousePress(QMouseEvent *e)
{
    m_undo.breakRun();
    beginUserAction(Action::Other); // a drag may move text: one step of its own
    // No rectangular selection: the Alt key plays no part in a plain text box.
    if (e->modifiers() & Qt::AltModifier) {
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::AltModifier);
        m_view->baseMousePress(&plain);
    } else {
        m_view->baseMousePress(e); // the middle button pastes
    }
    settleMimeInsert();
    settleDecoding(true);
    m_action = Action::None;
}

void EditorArea::viewMouseMove(QMouseEvent *e)
{
    if (e->modifiers() & Qt::AltModifier) {
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::AltModifier);
        m_view->baseMouseMove(&plain);
        return;
    }
    m_view->baseMouseMove(e);
}

void EditorArea::viewMouseRelease(QMouseEvent *e)
{
    beginUserAction(Action::Other);
    m_view->baseMouseRelease(e);
    settleDecoding(true);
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

bool EditorArea::viewCanInsertFromMimeData(const QMimeData *source) const
{
    return m_view->baseCanInsertFromMimeData(source) || !droppedFiles(source).isEmpty();
}

void EditorArea::viewDrop(QDropEvent *e)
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
        m_view->baseDrop(&plain);
        e->setDropAction(plain.dropAction());
        e->setAccepted(plain.isAccepted());
    } else {
        m_view->baseDrop(e);
    }
    settleMimeInsert();
    settleDecoding(true);
    m_action = Action::None;
}

void EditorArea::viewContextMenu(QContextMenuEvent *e)
{
    if (m_popup) {
        m_popup->exec(e->globalPos());
        e->accept();
    } else {
        e->ignore();
    }
}

void EditorArea::viewFocusChanged(bool in)
{
    // The selection shows only while the editor has the focus.
    sci(Sci::SCI_HIDESELECTION, in ? 0 : 1);
}

QMimeData *EditorArea::viewToMimeData(const QByteArray &text, bool rectangular) const
{
    // What the widget puts on the primary selection or drags away: the
    // selection, bytes included.
    const std::int64_t a = sci(Sci::SCI_GETSELECTIONSTART), b = sci(Sci::SCI_GETSELECTIONEND);
    if (a == b)
        return m_view->baseToMimeData(text, rectangular);
    return mimeDataFor(a, b);
}

QByteArray EditorArea::viewFromMimeData(const QMimeData *source, bool &rectangular) const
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
    if (unicode()) {
        const QByteArray utf8 = source && source->hasText() ? source->text().toUtf8() : QByteArray();
        return toWidget(utf8, shared);
    }
    if (source && source->hasFormat(kBytesMimeType)) {
        const QByteArray bytes = source->data(kBytesMimeType);
        return cp950::toUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true, shared);
    }
    if (!source || !source->hasText())
        return {};
    // Pasted and dropped text becomes CP950 text first: what CP950 lacks
    // takes its best-fit form or turns into '?', line ends into CR LF.
    int changed = 0;
    const QByteArray cp = cp950::fromUnicode(source->text(), &changed);
    if (changed > 0)
        emit const_cast<EditorArea *>(this)->charactersReplaced(changed);
    return cp950::toUtf8(std::string_view(cp.constData(), cp.size()), true);
}
