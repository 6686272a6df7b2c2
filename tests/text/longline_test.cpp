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
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
std::vector<long> xOfCharacters(const EditorArea &e, int line)
{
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
    const QString unit = QStringLiteral("論壇貼文[b]粗體[/b] some words, 逗號，句號。\t“引號”…→●ㄅㄆㄇ ①② ＡＢ—甲乙丙丁 ");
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

struct Layout
{
    bool wrap;
    int slice; // bytes laid out at a time, 0 for the widget's own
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
    e.setEditorFont(programFont());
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

INSTANTIATE_TEST_SUITE_P(Widths, LongLineLayout,
                         ::testing::Values(Layout{false, 0}, Layout{true, 0}, Layout{false, 700}, Layout{true, 700}),
                         [](const ::testing::TestParamInfo<Layout> &i) {
                             return std::string(i.param.wrap ? "WrapOn" : "WrapOff") +
                                    (i.param.slice ? "InSlices" : "Whole");
                         });

// Text measured a character at a time must stand where Qt's own layout of
// the run puts it (where the run is drawn). A Cyrillic letter at the end of
// the second line sends that whole line through Qt's text layout, as the
// editor font does not claim Cyrillic; the characters before it must come
// out where the first line, measured a character at a time, has them.
TEST(LongLineMeasure, CharactersStandWhereQtLaysThemOut)
{
    EditorArea e;
    e.setEditorFont(programFont());
    show(e);
    const QString text = QStringLiteral("論壇[url=\"x\"]連結[/url] words, 逗號，ㄅㄆ “引號”…→● ①② ＡＢ—「引號」~!@#$%^&*()_+|");
    e.setText(big5(text) + "\r\n" + big5(text + QStringLiteral("Ж")));
    QApplication::processEvents();
    const std::vector<long> byCharacter = xOfCharacters(e, 0);
    std::vector<long> byLayout = xOfCharacters(e, 1);
    ASSERT_EQ(byCharacter.size(), static_cast<std::size_t>(text.size() + 1));
    ASSERT_EQ(byLayout.size(), byCharacter.size() + 1);
    byLayout.pop_back();
    EXPECT_EQ(byCharacter, byLayout);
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
