// Very long lines: the editor area lays a changed line out again only from
// the change on, and measures characters once per font. Whatever it keeps,
// the positions of the characters and the rows of a wrapped line must be
// exactly those of the same text laid out afresh, and the characters must
// stand where Qt places them.
#include "text/codepage.h"
#include "text/editorarea.h"
#include "text/editorprobe.h"

#include <QApplication>
#include <QFontInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

QByteArray big5(const QString &s) { return cp950::fromUnicode(s); }

constexpr int kWidth = 420;
constexpr int kHeight = 300;

// The program's editor font: it has every character Big5 text can hold, so
// each is measured once and alike wherever it stands.
QFont programFont()
{
    QFont ming(QStringLiteral("AR PL UMing TW"));
    ming.setPixelSize(16);
    return ming;
}

// The timers on which the widgets do their deferred work: wrapping in idle
// time, laying out the rest of a long line, and wrapping again for the
// width a scroll bar that came or went leaves. The widget keeps its idle
// timer to itself; it shows up here the first time it fires.
class IdleTimers : public QObject
{
public:
    IdleTimers() { QCoreApplication::instance()->installEventFilter(this); }
    bool pending()
    {
        for (const QPointer<QTimer> &t : m_timers)
            if (t && t->isActive())
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject *o, QEvent *ev) override
    {
        if (ev->type() == QEvent::Timer && o->parent() && o->parent()->inherits("QsciScintillaQt"))
            if (auto *t = qobject_cast<QTimer *>(o); t && !m_timers.contains(t))
                m_timers.push_back(t);
        return false;
    }

private:
    QList<QPointer<QTimer>> m_timers;
};

// Until the widgets have done their deferred work: no idle timer left
// running over a few rounds of the event loop.
void settle()
{
    static IdleTimers timers;
    int quiet = 0;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            quiet = timers.pending() ? 0 : quiet + 1;
            return quiet >= 3;
        },
        10000));
}

void show(EditorArea &e)
{
    e.resize(kWidth, kHeight);
    e.show();
    settle();
}

// The UTF-8 start of every character of a document line.
std::vector<std::int64_t> characterStarts(const EditorArea &e, int line)
{
    return EditorProbe(e).characterStarts(line);
}

// Where each character of a line starts, in pixels from the line's start.
// The view is scrolled back to the left edge first: the widget gives whole
// pixels, cut toward zero, so left of the edge they would round otherwise.
std::vector<long> xOfCharacters(const EditorArea &e, int line)
{
    e.horizontalScrollBar()->setValue(0);
    const std::vector<std::int64_t> starts = characterStarts(e, line);
    std::vector<long> out;
    const EditorProbe probe(e);
    const long x0 = probe.pointAt(starts.front()).x();
    for (const std::int64_t p : starts)
        out.push_back(probe.pointAt(p).x() - x0);
    return out;
}

// The CP950 start of every displayed row.
std::vector<EditorArea::Pos> rowStarts(const EditorArea &e)
{
    std::vector<EditorArea::Pos> out;
    for (int r = 0; r < e.lineCount(); ++r)
        out.push_back(e.lineStart(r));
    return out;
}

// A long line as pasted from a forum page: Chinese, tags, words, a tab,
// quotes, symbols, Bopomofo and full-width letters. About 3 KB in the
// widget's UTF-8, over four slices of 700 bytes and over a hundred rows
// wrapped, so every edit below lands in a slice and row of its own; every
// position is compared, so a longer line only costs time.
QByteArray longLine()
{
    const QString unit = QStringLiteral("論壇貼文[b]粗體[/b] some words, 逗號，句號。\t“引號”…→●ㄅㄆㄇ ①② ＡＢ—甲乙丙丁 first office ");
    return big5(unit.repeated(26));
}

struct Edit
{
    const char *what;
    std::function<void(EditorArea &)> apply;
};

// Edits one after the other on the same editor, each touching what the
// layout kept from the edit before.
const std::vector<Edit> &edits()
{
    static const std::vector<Edit> list = {
        {"typing at the end of the line",
         [](EditorArea &e) {
             e.setSelStart(e.lineStart(1, EditorArea::Lines::Real) - 2);
             QTest::keyClicks(&e, "abc");
         }},
        {"backspace at the end of the line",
         [](EditorArea &e) {
             e.setSelStart(e.lineStart(1, EditorArea::Lines::Real) - 2);
             QTest::keyClick(&e, Qt::Key_Backspace);
         }},
        {"Chinese inserted in the middle",
         [](EditorArea &e) {
             e.setSelStart(e.length() / 2);
             e.replaceSelection(big5(QStringLiteral("插入的字")));
         }},
        {"text deleted before a tab, which moves to another tab stop",
         [](EditorArea &e) {
             const EditorArea::Pos tab = e.find("\t", e.length() / 4);
             e.select(tab - 3, 3);
             e.deleteSelection();
         }},
        {"a character replaced by one that differs in its last byte only",
         [](EditorArea &e) {
             // 甲 and 申 are E7 94 B2 and E7 94 B3 in the widget's UTF-8.
             const EditorArea::Pos at = e.find(big5(QStringLiteral("甲")), e.length() * 3 / 4);
             e.select(at, 2);
             e.replaceSelection(big5(QStringLiteral("申")));
         }},
        {"typing at the start of the line",
         [](EditorArea &e) {
             e.setSelStart(0);
             QTest::keyClicks(&e, "x");
         }},
        {"a line break typed into the line",
         [](EditorArea &e) {
             e.setSelStart(e.find(big5(QStringLiteral("論")), e.length() * 2 / 3));
             QTest::keyClick(&e, Qt::Key_Return);
         }},
        {"the two halves joined again",
         [](EditorArea &e) {
             e.setSelStart(e.lineStart(1, EditorArea::Lines::Real));
             QTest::keyClick(&e, Qt::Key_Backspace);
         }},
        {"an edit on another line while the long one is shown",
         [](EditorArea &e) {
             e.setSelStart(e.length());
             QTest::keyClicks(&e, "tail");
         }},
        {"a larger font",
         [](EditorArea &e) {
             QFont f = e.editorFont();
             f.setPointSizeF(QFontInfo(f).pointSizeF() * 1.5);
             e.setEditorFont(f);
         }},
        {"undo of the last typing",
         [](EditorArea &e) { e.undo(); }},
    };
    return list;
}

// A font with Latin ligatures (fi, ffi), which the font dialog offers; it
// has no CJK, so Qt takes another font for the Chinese.
QFont ligatureFont()
{
    return QFont(QStringLiteral("DejaVu Sans"), 12);
}

struct Layout
{
    bool wrap;
    int slice; // bytes laid out at a time, 0 for the widget's own
    bool ligatures = false; // in ligatureFont() instead of the program's
};

class LongLineLayout : public ::testing::TestWithParam<Layout>
{
};

// With small slices the long line is laid out a part at a time as the
// characters are asked for, and must come out as the same line laid out
// whole.
TEST_P(LongLineLayout, EveryEditLeavesTheLayoutOfAFreshStart)
{
    const bool wrap = GetParam().wrap;
    EditorArea e;
    if (GetParam().slice)
        e.setLayoutSlice(GetParam().slice);
    e.setEditorFont(GetParam().ligatures ? ligatureFont() : programFont());
    e.setWordWrap(wrap);
    show(e);
    e.setFocus();
    e.setText(longLine() + "\r\nnext line\r\n");
    QApplication::processEvents();
    ASSERT_FALSE(xOfCharacters(e, 0).empty());
    for (const Edit &edit : edits()) {
        SCOPED_TRACE(edit.what);
        edit.apply(e);
        settle();
        EditorArea fresh;
        fresh.setEditorFont(e.editorFont());
        fresh.setWordWrap(wrap);
        show(fresh);
        fresh.setText(e.text());
        settle();
        for (int line = 0; line < 2; ++line)
            ASSERT_EQ(xOfCharacters(e, line), xOfCharacters(fresh, line)) << "line " << line;
        if (wrap) {
            ASSERT_EQ(rowStarts(e), rowStarts(fresh));
        }
    }
    if (wrap) {
        EXPECT_GT(e.lineCount(), 100); // the line did wrap into many rows
    }
}

// A slice of INT_MAX bytes (the widget's own limit is lower) lays the
// line out whole.
std::string layoutName(const ::testing::TestParamInfo<Layout> &i)
{
    return std::string(i.param.wrap ? "WrapOn" : "WrapOff") +
           (i.param.slice == INT_MAX ? "HugeSlice"
            : i.param.slice        ? "InSlices"
                                   : "Whole") +
           (i.param.ligatures ? "Ligatures" : "");
}

INSTANTIATE_TEST_SUITE_P(Widths, LongLineLayout,
                         ::testing::Values(Layout{false, 0}, Layout{true, 0}, Layout{false, 700}, Layout{true, 700},
                                           Layout{false, 700, true}, Layout{true, 0, true},
                                           Layout{false, INT_MAX}),
                         layoutName);

// A fresh editor area like the one in the tests, shown and laid out whole.
std::unique_ptr<EditorArea> freshEditor(const QFont &font, bool wrap, const QByteArray &text)
{
    auto fresh = std::make_unique<EditorArea>();
    fresh->setEditorFont(font);
    fresh->setWordWrap(wrap);
    show(*fresh);
    fresh->setText(text);
    settle();
    return fresh;
}

struct CaretCase
{
    const char *what;
    bool wrap;
    std::vector<QKeyCombination> keys;
};

// The caret keys, pressed before the widget has laid the long line out
// beyond its first slice (no event processed since the text came), must
// land where they land on the line laid out whole.
TEST(LongLineCaret, KeysLandAsOnALineLaidOutWhole)
{
    const QKeyCombination end(Qt::Key_End), home(Qt::Key_Home), down(Qt::Key_Down), right(Qt::Key_Right);
    const QKeyCombination shiftEnd(Qt::ShiftModifier, Qt::Key_End), shiftHome(Qt::ShiftModifier, Qt::Key_Home);
    const QKeyCombination ctrlEnd(Qt::ControlModifier, Qt::Key_End);
    const QKeyCombination ctrlShiftEnd(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_End);
    const std::vector<CaretCase> cases = {
        {"End", false, {end}},
        {"Shift+End", false, {shiftEnd}},
        {"Ctrl+End", false, {ctrlEnd}},
        {"Ctrl+Shift+End", false, {ctrlShiftEnd}},
        {"End, then Home", false, {end, home}},
        {"End, then Shift+Home", false, {end, shiftHome}},
        {"End, then Down", false, {end, down}},
        {"End of a wrapped row, and of the next", true, {end, right, end}},
        {"Shift+End on a wrapped row", true, {shiftEnd}},
        {"End of a wrapped row, then Home", true, {end, home}},
    };
    const QByteArray text = longLine() + "\r\nnext line\r\n";
    for (const CaretCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<EditorArea> whole = freshEditor(programFont(), c.wrap, text);
        EditorArea e;
        e.setLayoutSlice(700);
        e.setEditorFont(programFont());
        e.setWordWrap(c.wrap);
        show(e);
        e.setText(text);
        for (EditorArea *ed : {whole.get(), &e}) {
            ed->setSelStart(0);
            for (const QKeyCombination k : c.keys)
                QTest::keyClick(ed, k.key(), k.keyboardModifiers());
        }
        EXPECT_EQ(e.selStart(), whole->selStart());
        EXPECT_EQ(e.selLength(), whole->selLength());
    }
}

// Bytes that are no UTF-8 character (half a character left by a deletion,
// a stray lead or trail byte) lay the line out as they would afresh, also
// where they change how the bytes before them read.
class LongLineBrokenUtf8 : public ::testing::TestWithParam<Layout>
{
};

TEST_P(LongLineBrokenUtf8, LeavesTheLayoutOfAFreshStart)
{
    EditorArea e;
    if (GetParam().slice)
        e.setLayoutSlice(GetParam().slice);
    e.setEditorFont(programFont());
    e.setWordWrap(GetParam().wrap);
    show(e);
    e.setText(longLine());
    settle();
    const EditorProbe probe(e);
    // 甲 is E7 94 B2 in the widget's UTF-8.
    const auto at = [&](double part) {
        return e.toUtf8(e.find(big5(QStringLiteral("甲")), static_cast<EditorArea::Pos>(e.length() * part)));
    };
    struct Cut
    {
        const char *what;
        std::function<void()> apply;
    };
    const std::vector<Cut> cuts = {
        {"the last byte of a character deleted", [&] { probe.replaceUtf8(at(0.2) + 2, at(0.2) + 3, ""); }},
        {"the first byte of a character deleted", [&] { probe.replaceUtf8(at(0.4), at(0.4) + 1, ""); }},
        {"a trail byte inserted after a character", [&] { probe.replaceUtf8(at(0.5) + 3, at(0.5) + 3, "\x94"); }},
        {"a lead byte inserted before a character", [&] { probe.replaceUtf8(at(0.6), at(0.6), "\xE7"); }},
        {"the missing byte put back", [&] { probe.replaceUtf8(at(0.2) + 2, at(0.2) + 2, "\xB2"); }},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.what);
        cut.apply();
        settle();
        QByteArray bytes(static_cast<qsizetype>(e.utf8Length()), '\0');
        e.copyUtf8(0, e.utf8Length(), bytes.data());
        EditorArea fresh;
        fresh.setEditorFont(e.editorFont());
        fresh.setWordWrap(GetParam().wrap);
        show(fresh);
        EditorProbe(fresh).replaceUtf8(0, 0, bytes);
        settle();
        ASSERT_EQ(xOfCharacters(e, 0), xOfCharacters(fresh, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LongLineBrokenUtf8,
                         ::testing::Values(Layout{false, 0}, Layout{true, 0}, Layout{false, 700}, Layout{true, 700}),
                         layoutName);

// A line laid out in part goes on being laid out in idle time while the
// window is hidden; a font changed meanwhile must hold for all of it.
TEST(LongLineLayoutIdle, AFontChangedWhileHiddenHoldsForTheWholeLine)
{
    EditorArea e;
    e.setLayoutSlice(700);
    e.setEditorFont(programFont());
    show(e);
    e.setText(longLine());
    e.viewport()->repaint(); // the part on screen laid out, the rest left for idle time
    e.hide();
    QFont larger = programFont();
    larger.setPixelSize(27);
    e.setEditorFont(larger);
    settle();
    e.show();
    settle();
    const std::unique_ptr<EditorArea> fresh = freshEditor(larger, false, e.text());
    EXPECT_EQ(xOfCharacters(e, 0), xOfCharacters(*fresh, 0));
}

// The bytes the program holds from malloc, in its heaps and in blocks of
// their own (what is reserved, touched or not).
long long heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// The layout of a long line has room for that line and some more, not for
// the whole text: a text of many long lines would take room for the text
// once per line on screen (and run out of address space under a limit).
TEST(LongLineLayoutMemory, ALinesLayoutHasRoomForTheLineNotTheText)
{
    constexpr int kLines = 40;
    const QByteArray line = longLine().repeated(4); // about 14 KB of UTF-8
    QByteArray text;
    for (int i = 0; i < kLines; ++i)
        text += line + "\r\n";
    EditorArea e;
    e.setLayoutSlice(8192); // lines longer than a slice get room to grow
    e.setEditorFont(programFont());
    show(e);
    e.setText(big5(QStringLiteral("暖身")));
    settle();
    const long long before = heapBytes();
    e.setText(text);
    settle();
    const EditorProbe probe(e);
    const int shown = probe.rowsOnScreen();
    for (int l = 0; l < shown; ++l)
        probe.pointAt(probe.characterStarts(l).back()); // laid out whole
    // Each layout holds a byte of text, one of style and a position per
    // byte of its line; allow room for twice the line, and the text itself.
    const long long lineBytes = e.utf8Length() / kLines;
    EXPECT_LT(heapBytes() - before, 2 * shown * lineBytes * (2 + static_cast<long long>(sizeof(double))) + 4 * e.utf8Length());
}

long long addressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string l; std::getline(status, l);)
        if (l.rfind("VmSize:", 0) == 0)
            return std::stoll(l.substr(7)) * 1024;
    return -1;
}

// Under a limit on the address space that the lines on screen fit in with
// room to spare, laying them out in idle time must neither take room for
// the whole text per line nor end the program when an allocation fails. In
// a child process (the limit stays there), which lays the lines out and
// exits.
TEST(LongLineLayoutMemory, LongLinesLayOutUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto layOutUnderLimit = [] {
        constexpr int kLines = 24;
        const QByteArray line(512 * 1024, 'a');
        QByteArray text;
        for (int i = 0; i < kLines; ++i)
            text += line + "\r\n";
        EditorArea e;
        e.setLayoutSlice(64 * 1024);
        e.setEditorFont(programFont());
        show(e);
        // The lines on screen take about 10 MB each laid out; room for the
        // text per line would be 12 MB and more each.
        const rlim_t limit = static_cast<rlim_t>(addressSpaceBytes()) + (1ull << 30);
        const struct rlimit r = {limit, limit};
        setrlimit(RLIMIT_AS, &r);
        e.setText(text);
        settle();
        const EditorProbe probe(e);
        const std::int64_t end = probe.characterStarts(0).back();
        std::exit(probe.pointAt(end).x() > 0 ? 0 : 1);
    };
    EXPECT_EXIT(layOutUnderLimit(), ::testing::ExitedWithCode(0), "");
}

// Text measured a character at a time must stand where Qt's own layout of
// the run puts it (where the run is drawn). A character the font does not
// have at the end of the second line sends that whole line through Qt's
// text layout; the characters before it must come out where the first
// line, measured a character at a time, has them. In a font with Latin
// ligatures Qt would join "fi" and "ffi" into one glyph and share its width
// out among them.
TEST(LongLineMeasure, CharactersStandWhereQtLaysThemOut)
{
    struct Case
    {
        const char *what;
        QFont font;
        QString text;
        QString notInFont;
    };
    const std::vector<Case> cases = {
        {"the program's font, where Cyrillic is not", programFont(),
         QStringLiteral("論壇[url=\"x\"]連結[/url] words, 逗號，ㄅㄆ “引號”…→● ①② ＡＢ—「引號」~!@#$%^&*()_+|"),
         QStringLiteral("Ж")},
        {"a font with ligatures, where CJK is not", ligatureFont(),
         QStringLiteral("first office, affine fluffy [b]filled[/b] ffl fi ff fl"), QStringLiteral("中")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditorArea e;
        e.setEditorFont(c.font);
        show(e);
        e.setText(big5(c.text) + "\r\n" + big5(c.text + c.notInFont));
        QApplication::processEvents();
        const std::vector<long> byCharacter = xOfCharacters(e, 0);
        std::vector<long> byLayout = xOfCharacters(e, 1);
        ASSERT_EQ(byCharacter.size(), static_cast<std::size_t>(c.text.size() + 1));
        ASSERT_EQ(byLayout.size(), byCharacter.size() + 1);
        byLayout.pop_back();
        EXPECT_EQ(byCharacter, byLayout);
    }
}

// Far along a very long line: the end of a line of 9 million characters
// lies beyond 2^23 character widths, where a float no longer holds half a
// character's width (on the 50 MB post's line a float put the end 4 million
// pixels off). The characters there must stand where their widths put them,
// and a click on either half of the last one must land on its side of it.
// A single-byte character keeps the text at 9 MB.
TEST(LongLineMeasure, TheFarEndOfAWideLineStandsWhereItsWidthsPutIt)
{
    QFont font = programFont();
    font.setPixelSize(133);
    const QString c = QStringLiteral("W");
    constexpr int kShort = 1000;
    constexpr int kLong = 9000000;
    EditorArea e;
    e.setEditorFont(font);
    show(e);
    const EditorProbe probe(e);
    e.setText(big5(c.repeated(kShort)));
    settle();
    const double width = (probe.pointAt(kShort).x() - probe.pointAt(0).x()) / double(kShort);
    e.setText(big5(c.repeated(kLong)));
    settle();
    const long x0 = probe.pointAt(0).x();
    for (const int k : {kLong / 2, kLong - 1, kLong})
        EXPECT_NEAR(probe.pointAt(k).x() - x0, k * width, 2.0) << "character " << k;

    QTest::keyClick(&e, Qt::Key_End);
    settle();
    const QPoint last = probe.pointAt(kLong - 1);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, last + QPoint(static_cast<int>(width / 4), 5));
    EXPECT_EQ(e.selStart(), kLong - 1) << "a click on the left half of the last character";
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, last + QPoint(static_cast<int>(width * 3 / 4), 5));
    EXPECT_EQ(e.selStart(), kLong) << "a click on its right half";
}

// The widget keeps the lines it has laid out only while the text it has
// drawn counts as styled. With no lexer nothing says so unless the editor
// area does, and every paint (a caret blink) would lay a line of megabytes
// out again.
TEST(LongLineMeasure, DrawnTextCountsAsStyled)
{
    EditorArea e;
    e.setEditorFont(programFont());
    show(e);
    e.setText(longLine());
    settle();
    EXPECT_TRUE(EditorProbe(e).allStyled());
}

} // namespace
