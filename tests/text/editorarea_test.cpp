#include "text/codepage.h"
#include "text/editorarea.h"
#include "text/editorprobe.h"
#include "support/indexcheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

QByteArray big5(const QString &s) { return cp950::fromUnicode(s); }

class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e.resize(400, 300);
        e.show();
        e.setFocus();
        QApplication::processEvents();
    }
    EditorArea e;
};

} // namespace

TEST_F(Editor, PositionsCountCp950BytesWithCrLfAsTwo)
{
    e.setText(big5(QStringLiteral("甲a\r\n乙乙\r\nb")));
    EXPECT_EQ(e.length(), 12);
    EXPECT_EQ(e.lineCount(), 3);
    struct Row { EditorArea::Pos pos; int line; EditorArea::Pos lineStart; };
    const Row rows[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 1, 5}, {9, 1, 5}, {11, 2, 11}, {12, 2, 11}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pos);
        EXPECT_EQ(e.lineFromPosition(r.pos), r.line);
        EXPECT_EQ(e.lineStart(r.line), r.lineStart);
    }
    e.select(5, 4);
    EXPECT_EQ(e.selStart(), 5);
    EXPECT_EQ(e.selLength(), 4);
    EXPECT_EQ(e.selectedText(), big5(QStringLiteral("乙乙")));
    e.select(0, 5);
    EXPECT_EQ(e.selectedText(), big5(QStringLiteral("甲a\r\n")));
    EXPECT_EQ(e.line(1), big5(QStringLiteral("乙乙")));
    EXPECT_EQ(e.lineStart(3), -1);
}

TEST_F(Editor, LinesReadingAndLineCount)
{
    struct Row { const char *text; int lines; const char *linesText; };
    const Row rows[] = {
        {"", 0, ""},
        {"abc", 1, "abc\r\n"},
        {"abc\r\n", 1, "abc\r\n"},
        {"abc\r\n\r\n", 2, "abc\r\n\r\n"},
        {"a\nb\rc", 3, "a\r\nb\r\nc\r\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        e.setText(r.text);
        EXPECT_EQ(e.lineCount(), r.lines);
        EXPECT_EQ(e.linesText(), QByteArray(r.linesText));
    }
}

TEST_F(Editor, AppendLineFollowsTheTextEnd)
{
    struct Row { const char *before; const char *after; };
    const Row rows[] = {
        {"", "[hr]\r\n"},
        {"abc\r\n", "abc\r\n[hr]\r\n"},
        {"abc", "abc\r\n[hr]"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.before);
        e.setText(r.before);
        e.select(0, 1);
        e.appendLine("[hr]");
        EXPECT_EQ(e.text(), QByteArray(r.after));
        EXPECT_EQ(e.selStart(), e.length());
        EXPECT_EQ(e.selLength(), 0);
    }
}

TEST_F(Editor, ReplaceSelectionLeavesCaretAfterAndMarksModified)
{
    e.setText(big5(QStringLiteral("你好嗎")));
    e.setModified(false);
    e.select(2, 2);
    e.replaceSelection("[b]" + big5(QStringLiteral("好")) + "[/b]");
    EXPECT_EQ(e.text(), big5(QStringLiteral("你[b]好[/b]嗎")));
    EXPECT_EQ(e.selStart(), 2 + 3 + 2 + 4);
    EXPECT_EQ(e.selLength(), 0);
    EXPECT_TRUE(e.isModified());
}

TEST_F(Editor, UndoIsOneStepAndItselfUndoable)
{
    e.setText("abc");
    e.setModified(false);
    e.setSelStart(3);
    QTest::keyClicks(&e, "d");
    EXPECT_EQ(e.text(), QByteArray("abcd"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("abc"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("abcd"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("abc"));
}

TEST_F(Editor, TypingRunIsOneStepAndCommandTextIsNeverReverted)
{
    e.clearText();
    QTest::keyClicks(&e, "hello");
    e.replaceSelection("[b][/b]");
    EXPECT_EQ(e.text(), QByteArray("hello[b][/b]"));
    e.undo(); // reverts the typing, keeps the command's insertion
    EXPECT_EQ(e.text(), QByteArray("[b][/b]"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("hello[b][/b]"));
}

TEST_F(Editor, BackspaceRunAndCutUndo)
{
    e.setText("abcdef");
    e.setSelStart(6);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), QByteArray("abcd"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("abcdef"));

    e.select(1, 2);
    e.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc"));
    EXPECT_EQ(e.text(), QByteArray("adef"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("abcdef"));
}

TEST_F(Editor, TypedPastedAndComposedTextOutsideCp950BecomesQuestionMarks)
{
    e.clearText();
    QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\U0001F600"));
    QApplication::sendEvent(&e, &emoji);
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("这甲"));
    QApplication::sendEvent(&e, &ime);
    QApplication::clipboard()->setText(QStringLiteral("x\U0001F600\n这"));
    e.paste();
    EXPECT_EQ(e.text(), "??" + big5(QStringLiteral("甲")) + "x?\r\n?");
}

// What Big5 lacks takes its best-fit form, "?" only where there is none,
// and the writer hears how many characters changed; a UTF-8 document keeps
// every character.
TEST_F(Editor, PastedTypedAndDroppedCharactersBig5LacksTakeTheirBestFit)
{
    struct Row { const char *why; QString text; QByteArray big5; int changed; };
    const Row rows[] = {
        {"an accent loses it", QStringLiteral("caf\u00E9"), "cafe", 1},
        {"a bullet becomes the Big5 dot", QStringLiteral("\u2022 a"), "\xA1\x45 a", 1},
        {"a no-break space becomes a space", QStringLiteral("a\u00A0b"), "a b", 1},
        {"no best fit: a question mark", QStringLiteral("\u2665\U0001F600\u4EEC"), "???", 3},
        {"Big5 text itself changes nothing", QStringLiteral("甲\u2027\u2014\u201C"), "\xA5\xD2\xA1\x45\xA1\x58\xA1\xA7", 0},
    };
    QSignalSpy replaced(&e, &EditorArea::charactersReplaced);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        const int reports = r.changed > 0 ? 1 : 0;
        // Pasted.
        e.clearText();
        replaced.clear();
        QApplication::clipboard()->setText(r.text);
        e.paste();
        EXPECT_EQ(e.text(), r.big5);
        ASSERT_EQ(replaced.size(), reports);
        if (reports) {
            EXPECT_EQ(replaced.at(0).at(0).toInt(), r.changed);
        }
        // Typed, a key a character.
        e.clearText();
        replaced.clear();
        for (qsizetype i = 0; i < r.text.size(); ++i) {
            const qsizetype n = r.text.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, r.text.mid(i, n));
            QApplication::sendEvent(&e, &key);
            i += n - 1;
        }
        EXPECT_EQ(e.text(), r.big5);
        EXPECT_EQ(replaced.size(), r.changed);
        // Composed.
        e.clearText();
        QInputMethodEvent ime;
        ime.setCommitString(r.text);
        QApplication::sendEvent(&e, &ime);
        EXPECT_EQ(e.text(), r.big5);
    }
    // In a UTF-8 document everything stays, and nothing is reported.
    e.clearText();
    e.setFormat({Encoding::Utf8, false, false});
    replaced.clear();
    const QString all = QStringLiteral("caf\u00E9\u2022\u00A0\u2665\U0001F600\u4EEC甲\n");
    QApplication::clipboard()->setText(all);
    e.paste();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u2665"));
    QApplication::sendEvent(&e, &key);
    EXPECT_EQ(e.text(), (QString(all).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) + QStringLiteral("\u2665")).toUtf8());
    EXPECT_EQ(e.length(), e.text().size());
    EXPECT_TRUE(replaced.isEmpty());
}

// A UTF-8 document counts its own bytes: positions, lines, search, undo.
TEST_F(Editor, AUtf8DocumentCountsItsBytes)
{
    const QByteArray text = QStringLiteral("\U0001F600é\r\n们x们\r\nend").toUtf8();
    e.loadText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
               DocumentFormat{Encoding::Utf8, false, false});
    EXPECT_EQ(e.length(), text.size());
    EXPECT_EQ(e.lineStart(1), 8);
    EXPECT_EQ(e.lineFromPosition(9), 1);
    EXPECT_EQ(e.line(1), QStringLiteral("们x们").toUtf8());
    EXPECT_EQ(e.find(QStringLiteral("们").toUtf8(), 11), 12);
    // A position inside a character stands at its start.
    e.select(2, 0);
    EXPECT_EQ(e.selStart(), 0);
    e.select(8, 7);
    EXPECT_EQ(e.selectedText(), QStringLiteral("们x们").toUtf8());
    // The converter's bytes of Big5 (second bytes in the ASCII range) are
    // no question here: a search for "x" never lands inside a character.
    EXPECT_EQ(e.find("x", 0), 11);
    e.deleteSelection();
    EXPECT_EQ(e.text(), QStringLiteral("\U0001F600é\r\n\r\nend").toUtf8());
    e.undo();
    EXPECT_EQ(e.text(), text);
    expectIndexMatchesText(e);
}

TEST_F(Editor, WordWrapLinesAreDisplayedRows)
{
    e.resize(200, 300);
    QApplication::processEvents();
    const QByteArray longLine = QByteArray("word ").repeated(60).trimmed();
    e.setText(longLine + "\r\nnext");
    EXPECT_EQ(e.lineCount(), 2);
    e.setWordWrap(true);
    QApplication::processEvents();
    const int rows = e.lineCount();
    ASSERT_GT(rows, 3);
    QByteArray joined;
    for (int r = 0; r < rows - 1; ++r) {
        joined += e.line(r);
        EXPECT_EQ(e.lineFromPosition(e.lineStart(r)), r);
    }
    EXPECT_EQ(joined, longLine);
    EXPECT_EQ(e.line(rows - 1), QByteArray("next"));
    EXPECT_EQ(e.lineStart(1), e.line(0).size());
    EXPECT_EQ(e.lineFromPosition(e.length()), rows - 1);
    // Only the real line breaks in the text as a whole and in the real lines.
    EXPECT_EQ(e.text(), longLine + "\r\nnext");
    EXPECT_EQ(e.linesText(EditorArea::Lines::Real), longLine + "\r\nnext\r\n");
    e.setWordWrap(false);
    EXPECT_EQ(e.lineCount(), 2);
}

TEST_F(Editor, IndexStaysExactThroughEdits)
{
    std::mt19937 rng(7);
    const QString pieces[] = {QStringLiteral("甲"), QStringLiteral("ab"), QStringLiteral("\r\n"),
                              QStringLiteral("乙\r\n丙"), QStringLiteral("x")};
    e.setText(big5(QStringLiteral("起\r\n頭")));
    for (int i = 0; i < 300; ++i) {
        const EditorArea::Pos len = e.length();
        const EditorArea::Pos at = len ? static_cast<EditorArea::Pos>(rng() % (len + 1)) : 0;
        e.setSelStart(at);
        switch (rng() % 4) {
        case 0: e.replaceSelection(big5(pieces[rng() % 5])); break;
        case 1: e.select(e.selStart(), static_cast<EditorArea::Pos>(rng() % 7)); e.deleteSelection(); break;
        case 2: QTest::keyClicks(&e, "k"); break;
        case 3: QTest::keyClick(&e, (rng() % 2) ? Qt::Key_Return : Qt::Key_Backspace); break;
        }
        if (i % 25 == 0)
            expectIndexMatchesText(e);
    }
    expectIndexMatchesText(e);
}

TEST_F(Editor, PositionsInsideAVeryLongLineStayExact)
{
    // One line of about 400 KB: marks inside it must agree with a recount,
    // also after edits before, inside and after the marked part.
    std::mt19937 rng(5);
    const QByteArray unit = big5(QStringLiteral("甲a乙bc丙"));
    e.setText("head\r\n" + unit.repeated(40000) + "\r\ntail");
    auto check = [&] {
        const QByteArray t = e.text();
        const QByteArray u = cp950::toUtf8(std::string_view(t.constData(), t.size()));
        for (int i = 0; i < 200; ++i) {
            std::size_t at = rng() % static_cast<std::size_t>(u.size());
            while (at > 0 && (static_cast<unsigned char>(u[static_cast<int>(at)]) & 0xC0) == 0x80)
                --at;
            const std::int64_t cp = cp950::lengthOfUtf8(u.constData(), at);
            ASSERT_EQ(e.toCp950(static_cast<std::int64_t>(at)), cp);
            ASSERT_EQ(e.toUtf8(cp), static_cast<std::int64_t>(at));
        }
    };
    check();
    e.setSelStart(e.length() - 6); // end of the long line
    QTest::keyClicks(&e, "xyz");
    check();
    e.setSelStart(100000);
    e.replaceSelection(big5(QStringLiteral("插入")));
    check();
    e.setSelStart(2);
    e.replaceSelection("\r\n");
    check();
}

// Our own clipboard traffic carries every byte of the text: NULs, bytes that
// are no CP950 text, a lone lead byte. Other programs get the text.
TEST_F(Editor, CutCopyAndPasteKeepEveryByte)
{
    const QByteArray bytes("\x41\x00\x42\x00\x00\x43\r\n\x80\xFF\xA4", 11);
    e.setText(bytes);
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e.length(), 0);
    EXPECT_EQ(QApplication::clipboard()->text().left(6), QString::fromUtf8("A\0B\0\0C", 6));
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), bytes);
    e.undo(); // the paste was one step
    EXPECT_EQ(e.length(), 0);
    e.undo();
    EXPECT_EQ(e.text(), bytes);

    e.select(1, 4);
    QTest::keyClick(&e, Qt::Key_C, Qt::ControlModifier);
    e.setSelStart(e.length());
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), bytes + QByteArray("\x00\x42\x00\x00", 4));
}

// A Ctrl or Alt chord that is no command of the editor types nothing.
TEST_F(Editor, ChordsThatAreNoCommandTypeNothing)
{
    e.setText("ab");
    e.setSelStart(1);
    struct Row { Qt::Key key; Qt::KeyboardModifiers mods; };
    const Row chords[] = {
        {Qt::Key_Plus, Qt::ControlModifier},  {Qt::Key_Minus, Qt::ControlModifier},
        {Qt::Key_Equal, Qt::ControlModifier}, {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Q, Qt::AltModifier},         {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier},
    };
    for (const Row &c : chords)
        QTest::keyClick(&e, c.key, c.mods);
    EXPECT_EQ(e.text(), QByteArray("ab"));
    EXPECT_FALSE(e.canUndo());
    // Shifted keys still type, and Ctrl+Left still moves the caret.
    QTest::keyClick(&e, Qt::Key_Plus, Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(e.text(), QByteArray("ax+b"));
}

// Each scroll bar shows only while the text needs it, also once it no
// longer does. (The widget widens the bar on a timer after drawing.)
TEST_F(Editor, TheHorizontalScrollBarGoesWhenNoLineNeedsIt)
{
    QScrollBar *bar = e.horizontalScrollBar();
    const auto settled = [&](bool visible) { return QTest::qWaitFor([&] { return bar->isVisible() == visible; }, 1000); };
    e.clearText();
    QApplication::clipboard()->setText(QString(200, QLatin1Char('w')));
    e.paste();
    ASSERT_TRUE(settled(true));
    e.clearText();
    EXPECT_TRUE(settled(false));

    e.setText(QByteArray(200, 'w') + "\r\nshort");
    ASSERT_TRUE(settled(true));
    e.select(0, 202); // the long line and its line break
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_EQ(e.text(), QByteArray("short"));
    EXPECT_TRUE(settled(false));

    // A long line still on screen keeps the bar.
    e.setText(QByteArray(200, 'w') + "\r\n" + QByteArray(150, 'v'));
    ASSERT_TRUE(settled(true));
    e.select(e.length() - 10, 10);
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::qWait(200);
    EXPECT_TRUE(bar->isVisible());
}

// The ten pairs that share their character with another pair show as that
// character and go to other programs as it, while the text keeps the pair
// it had through edits around it, cut and paste, and find.
TEST_F(Editor, PairsThatShareACharacterKeepTheirBytes)
{
    // ═ as A2A4 and as F9F9, 十 as A2CC and as A451, ╭ as F9FA and as A27E.
    const QByteArray bytes("\xA2\xA4\xF9\xF9 \xA2\xCC\xA4\x51 \xF9\xFA\xA2\x7E");
    e.setText(bytes);
    EXPECT_EQ(e.text(), bytes);
    EXPECT_EQ(e.length(), 14);
    e.selectAll();
    e.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("══ 十十 ╭╭"));
    e.select(5, 2);
    EXPECT_EQ(e.selectedText(), QByteArray("\xA2\xCC"));
    EXPECT_EQ(e.find("\xA4\x51", 0), 7);
    EXPECT_EQ(e.find("\xA2\xCC", 0), 5);
    EXPECT_EQ(e.find("\xF9\xF9", 0), 2);
    EXPECT_EQ(e.find("\xA2\xA4\xF9\xF9", 0), 0);
    EXPECT_EQ(e.find("\xF9\xF9\xF9\xF9", 0), -1);

    // Typing next to a marked character, also the same character, which
    // is its own (the other) pair.
    e.setSelStart(2);
    QKeyEvent box(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("═"));
    QApplication::sendEvent(&e, &box);
    QTest::keyClicks(&e, "x");
    EXPECT_EQ(e.text(), QByteArray("\xA2\xA4\xF9\xF9x\xF9\xF9 \xA2\xCC\xA4\x51 \xF9\xFA\xA2\x7E"));

    // Cut and pasted elsewhere, and after a command's insertion before it.
    e.select(0, 2);
    e.cut();
    e.setSelStart(e.length());
    e.paste();
    e.setSelStart(0);
    e.replaceSelection("[b]");
    e.appendLine("\xF9\xFD\xA2\xA2");
    EXPECT_EQ(e.text(), QByteArray("[b]\xF9\xF9x\xF9\xF9 \xA2\xCC\xA4\x51 \xF9\xFA\xA2\x7E\xA2\xA4\r\n\xF9\xFD\xA2\xA2"));
    EXPECT_EQ(e.line(1), QByteArray("\xF9\xFD\xA2\xA2"));
    expectIndexMatchesText(e);
}

namespace {

// A text holding three pairs that share their character with another pair
// (F9FA, A2A4 and, on the second line, A2CE) amid other text.
const QByteArray kSharedText("a\xF9\xFA" "b\xA2\xA4" "c\r\n\xA2\xCE" "d");

QMimeData *ownClipboardData(const QByteArray &bytes)
{
    auto *mime = new QMimeData;
    mime->setText(cp950::toUnicode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    mime->setData(QStringLiteral("application/x-plumora-cp950"), bytes);
    return mime;
}

// The widget's own UTF-8 text.
QByteArray widgetUtf8(EditorArea &e)
{
    return e.copyText().utf8;
}

struct UndoRow
{
    const char *name;
    std::function<void(EditorArea &)> edit;
    QByteArray edited; // the text the edit leaves
};

void PrintTo(const UndoRow &r, std::ostream *os) { *os << r.name; }

class SharedPairsThroughUndo : public Editor, public ::testing::WithParamInterface<UndoRow>
{
};

const UndoRow kUndoRows[] = {
    {"delete_key_on_a_selection", [](EditorArea &e) { e.select(1, 10); QTest::keyClick(&e, Qt::Key_Delete); },
     QByteArray("ad")},
    {"backspace_run",
     [](EditorArea &e) {
         e.setSelStart(6);
         for (int i = 0; i < 3; ++i)
             QTest::keyClick(&e, Qt::Key_Backspace);
     },
     QByteArray("ac\r\n\xA2\xCE" "d")},
    {"forward_delete_run",
     [](EditorArea &e) {
         e.setSelStart(1);
         for (int i = 0; i < 3; ++i)
             QTest::keyClick(&e, Qt::Key_Delete);
     },
     QByteArray("ac\r\n\xA2\xCE" "d")},
    {"cut", [](EditorArea &e) { e.select(4, 7); e.cut(); }, QByteArray("a\xF9\xFA" "bd")},
    {"typing_over_a_selection", [](EditorArea &e) { e.select(1, 5); QTest::keyClicks(&e, "x"); },
     QByteArray("axc\r\n\xA2\xCE" "d")},
    // The pasted pair is shared too: undoing the undo must bring it back.
    {"pasting_over_a_selection",
     [](EditorArea &e) {
         QApplication::clipboard()->setMimeData(ownClipboardData("\xA2\xA5"));
         e.select(1, 5);
         e.paste();
     },
     QByteArray("a\xA2\xA5" "c\r\n\xA2\xCE" "d")},
    // What a command writes in place of a selection, or of the whole text
    // (the in-place conversion), is one step: nothing it replaces is lost.
    {"command_text_over_a_selection",
     [](EditorArea &e) {
         e.select(1, 5);
         e.replaceSelection("[b]\xF9\xFB");
     },
     QByteArray("a[b]\xF9\xFB" "c\r\n\xA2\xCE" "d")},
    {"command_deleting_a_selection", [](EditorArea &e) { e.select(0, 6); e.deleteSelection(); },
     QByteArray("c\r\n\xA2\xCE" "d")},
    {"whole_text_replaced", [](EditorArea &e) { e.replaceAllText("<Pre>\xA2\xA6\n</Pre>"); },
     QByteArray("<Pre>\xA2\xA6\r\n</Pre>")},
};

} // namespace

// Undo puts deleted text back with the pairs it had, and undoing the undo
// puts back the pairs of the text it removed.
TEST_P(SharedPairsThroughUndo, EveryStepSavesTheExactBytes)
{
    const UndoRow &r = GetParam();
    e.loadText(std::string_view(kSharedText.constData(), static_cast<std::size_t>(kSharedText.size())));
    r.edit(e);
    ASSERT_EQ(e.text(), r.edited);
    e.undo();
    EXPECT_EQ(e.text(), kSharedText);
    e.undo();
    EXPECT_EQ(e.text(), r.edited);
    e.undo();
    EXPECT_EQ(e.text(), kSharedText);
    expectIndexMatchesText(e);
}

INSTANTIATE_TEST_SUITE_P(Edits, SharedPairsThroughUndo, ::testing::ValuesIn(kUndoRows),
                         [](const ::testing::TestParamInfo<UndoRow> &info) { return std::string(info.param.name); });

// Text dropped from the editor area (its own clipboard format) shows the
// shared pairs as their characters where it lands, and keeps their bytes.
TEST_F(Editor, DroppedOwnDataShowsSharedPairsAsTheirCharacters)
{
    e.loadText("xy");
    const std::unique_ptr<QMimeData> mime(ownClipboardData("\xF9\xFA\xA2\xA4"));
    const QPoint at = EditorProbe(e).pointAt(1) + QPoint(0, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &drop);
    EXPECT_EQ(widgetUtf8(e), QStringLiteral("x╭═y").toUtf8());
    EXPECT_EQ(e.text(), QByteArray("x\xF9\xFA\xA2\xA4y"));
    e.undo();
    EXPECT_EQ(e.text(), QByteArray("xy"));
    e.undo(); // the drop comes back, with its pairs
    EXPECT_EQ(e.text(), QByteArray("x\xF9\xFA\xA2\xA4y"));
    expectIndexMatchesText(e);
}

namespace {

// The characters shown are those the saved bytes read back as.
void expectShowsWhatItsBytesRead(const EditorArea &e)
{
    const QByteArray bytes = e.text();
    std::vector<cp950::SharedPair> shared;
    EXPECT_EQ(e.copyText().utf8, cp950::toUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true, shared))
        << "bytes " << bytes.toHex(' ').toStdString();
}

struct LoneLeadRow
{
    const char *name;
    QByteArray loaded;
    std::function<void(EditorArea &)> edit;
    QByteArray edited;
};

void PrintTo(const LoneLeadRow &r, std::ostream *os) { *os << r.name; }

class LoneLeadBytes : public Editor, public ::testing::WithParamInterface<LoneLeadRow>
{
};

// A byte that begins a double-byte character but stands alone (A4 here, the
// first byte of 中) shows as a placeholder. Whatever an edit puts after it
// may complete it.
const LoneLeadRow kLoneLeadRows[] = {
    {"typing_chinese_after_it", QByteArray("x\xA4"),
     [](EditorArea &e) {
         e.setSelStart(2);
         QInputMethodEvent composed; // as an input method types Chinese
         composed.setCommitString(QStringLiteral("中文"));
         QApplication::sendEvent(&e, &composed);
     },
     QByteArray("x\xA4\xA4\xA4\xA4\xE5")},
    {"typing_ascii_after_it", QByteArray("abc\xA4"),
     [](EditorArea &e) { e.setSelStart(4); QTest::keyClicks(&e, "hello"); }, QByteArray("abc\xA4hello")},
    {"deleting_the_line_break_after_it", QByteArray("\xA4\r\nhi"),
     [](EditorArea &e) { e.setSelStart(1); QTest::keyClick(&e, Qt::Key_Delete); }, QByteArray("\xA4hi")},
    {"pasting_it_before_a_letter", QByteArray("hi"),
     [](EditorArea &e) {
         QApplication::clipboard()->setMimeData(ownClipboardData("\xA4"));
         e.setSelStart(0);
         e.paste();
     },
     QByteArray("\xA4hi")},
    {"a_command_writing_after_it", QByteArray("\xA4\xA4\xA4 "),
     [](EditorArea &e) { e.select(3, 1); e.replaceSelection("[b]"); }, QByteArray("\xA4\xA4\xA4[b]")},
    // A3 E7 is no character: both bytes stand alone, and E7 no longer
    // begins the pair it formed with the letter after it.
    {"a_lead_byte_before_a_pair_it_cannot_join", QByteArray(" \xE7" "a"),
     [](EditorArea &e) { e.select(0, 1); e.replaceSelection("\xA3"); }, QByteArray("\xA3\xE7" "a")},
};

} // namespace

// Every edit, and every undo of it, leaves the screen showing what the file
// will read back as.
TEST_P(LoneLeadBytes, TheScreenShowsWhatTheBytesRead)
{
    const LoneLeadRow &r = GetParam();
    e.loadText(std::string_view(r.loaded.constData(), static_cast<std::size_t>(r.loaded.size())));
    expectShowsWhatItsBytesRead(e);
    r.edit(e);
    ASSERT_EQ(e.text(), r.edited);
    expectShowsWhatItsBytesRead(e);
    expectIndexMatchesText(e);
    e.undo();
    EXPECT_EQ(e.text(), r.loaded);
    expectShowsWhatItsBytesRead(e);
    e.undo();
    EXPECT_EQ(e.text(), r.edited);
    expectShowsWhatItsBytesRead(e);
    expectIndexMatchesText(e);
}

INSTANTIATE_TEST_SUITE_P(Edits, LoneLeadBytes, ::testing::ValuesIn(kLoneLeadRows),
                         [](const ::testing::TestParamInfo<LoneLeadRow> &info) { return std::string(info.param.name); });

// A text loaded in many parts, decoded side by side: the parts go in in
// order, and the line tables, whose room is made from what the first part
// promises, count every line whether the rest has more lines or fewer.
TEST_F(Editor, ALargeTextGoesInPartByPartWithEveryLineCounted)
{
    enum Kind { Blank, Short, Long };
    struct Case
    {
        bool utf8;
        Kind first, rest;
    };
    const Case cases[] = {{false, Short, Long}, {false, Long, Short}, {false, Blank, Long},
                          {true, Short, Long},  {true, Long, Short},  {true, Blank, Long}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.utf8 ? "UTF-8" : "Big5") << ", lines of kind " << c.first << " then " << c.rest);
        const QByteArray shortLine = c.utf8 ? QStringLiteral("甲a").toUtf8() : big5(QStringLiteral("甲a"));
        const QByteArray lines[] = {QByteArray(), shortLine, shortLine.repeated(400)};
        // Kept byte for byte in a later part: a shared pair and a lone lead byte.
        const QByteArray odd = c.utf8 ? QStringLiteral("═x").toUtf8() : QByteArray("\xA2\xA4 \x81 x");
        QByteArray text;
        std::vector<EditorArea::Pos> starts{0};
        auto add = [&](const QByteArray &line, std::size_t until) {
            while (static_cast<std::size_t>(text.size()) < until) {
                text += line + "\r\n";
                starts.push_back(text.size());
            }
        };
        add(lines[c.first], 3u << 20);
        text += odd + "\r\n";
        starts.push_back(text.size());
        add(lines[c.rest], 12u << 20);
        const DocumentFormat format = c.utf8 ? DocumentFormat{Encoding::Utf8, false, false} : DocumentFormat{};
        int turns = 0;
        e.loadText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), format, [&] { ++turns; });
        EXPECT_GT(turns, 0);
        ASSERT_EQ(e.text(), text);
        EXPECT_EQ(e.lineCount(), static_cast<int>(starts.size()) - 1); // the empty line after the last line end is none
        int wrong = 0, firstWrong = -1;
        for (int k = 0; k < static_cast<int>(starts.size()); ++k) {
            if (e.lineStart(k) != starts[k] && wrong++ == 0)
                firstWrong = k;
        }
        EXPECT_EQ(wrong, 0) << "first at line " << firstWrong;
        const int oddLine = static_cast<int>(std::find(starts.begin(), starts.end(), text.indexOf(odd)) - starts.begin());
        EXPECT_EQ(e.line(oddLine), odd);
        EXPECT_EQ(e.lineFromPosition(text.size() - 3), static_cast<int>(starts.size()) - 2);
    }
}
