/*
 * Checks find and replace at three levels: the two commands on a bare editor, the dialogs alone,
 * and the main window that joins them. The commands take CP950 bytes, search the editor and leave
 * the result as its selection or caret; a search that fails shows a message through the prompter,
 * which the tests record. Finding goes on from the current selection, while replacing starts at
 * the top of the text each time, so a test's steps depend on those before them. The main window
 * tests drive the dialogs by keys and clicks and read the outcome from the editor.
 */
#include "support/recordingprompter.h"
#include "document/finddialog.h"
#include "document/findreplace.h"
#include "support/mainwindow.h"

using Form1Test = MainWindow;
#include "text/codepage.h"
#include "text/editorarea.h"
#include "text/editorprobe.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Positions in the tests count the bytes this gives, so a Chinese character takes two.
QByteArray big5(const char *utf8) { return cp950::fromUnicode(QString::fromUtf8(utf8)); }

// --- the commands on the editor area ------------------------------------------

enum class Cmd { Find, Replace };

// One command and what must hold after it. Positions and lengths are in bytes.
struct Step
{
    Cmd cmd;
    const char *find;
    const char *replace; // replace only
    EditorArea::Pos selStart, selLength; // the selection afterwards
    const char *text;    // the text afterwards; nullptr: unchanged
    // Also settles the return value: the command must return true exactly when this is nullptr.
    const char *message; // the message shown; nullptr: none
};

// The steps run one after another on the same editor, each starting from the selection and text
// the last one left. The caret is set only once, before the first.
struct Case
{
    const char *why;
    const char *text; // UTF-8 source, held as CP950 (久 is A4 5B, 一 is A4 40)
    EditorArea::Pos caret;
    std::vector<Step> steps;
};

// In "久b [b" the bytes are A4 5B 62 20 5B 62. "[b" is 5B 62, which also occurs at byte 1, but
// there 5B is the second half of 久, so the match is at 4. In "a\n\r\n中\rxyz" each break becomes CR
// LF: a is at 0, the breaks at 1 and 3, 中 at 5, the third break at 7, x at 9 and y at 10.
const Case kCases[] = {
    {"find walks the occurrences in order and does not wrap around", "xab ab", 0,
     {{Cmd::Find, "ab", nullptr, 1, 2, nullptr, nullptr},
      {Cmd::Find, "ab", nullptr, 4, 2, nullptr, nullptr},
      {Cmd::Find, "ab", nullptr, 4, 2, nullptr, "找不到「ab」字串！"}}},
    {"find starts after the selection: at the end it finds nothing", "ab ab", 5,
     {{Cmd::Find, "ab", nullptr, 5, 0, nullptr, "找不到「ab」字串！"}}},
    {"letter case always matters", "Abc abc", 0,
     {{Cmd::Find, "ABC", nullptr, 0, 0, nullptr, "找不到「ABC」字串！"},
      {Cmd::Find, "abc", nullptr, 4, 3, nullptr, nullptr}}},
    {"every line break counts two, however it was typed in", "a\n\r\n中\rxyz", 0,
     {{Cmd::Find, "中", nullptr, 5, 2, nullptr, nullptr},
      {Cmd::Find, "y", nullptr, 10, 1, nullptr, nullptr}}},
    {"an occurrence on a character's second byte is skipped", "久b [b", 0,
     {{Cmd::Find, "[b", nullptr, 4, 2, nullptr, nullptr},
      {Cmd::Find, "[b", nullptr, 4, 2, nullptr, "找不到「[b」字串！"},
      {Cmd::Replace, "[b", "X", 5, 0, "久b X", nullptr},
      {Cmd::Replace, "[b", "X", 5, 0, nullptr, "找不到「[b」字串！"}}},
    {"an at sign as a second byte is skipped, also after a line break", "一@\r\n一@", 0,
     {{Cmd::Find, "@", nullptr, 2, 1, nullptr, nullptr},
      {Cmd::Find, "@", nullptr, 7, 1, nullptr, nullptr},
      {Cmd::Replace, "@", "＠", 4, 0, "一＠\r\n一@", nullptr}}},
    {"replace takes the first occurrence wherever the caret is, one per press", "ab ab", 5,
     {{Cmd::Replace, "ab", "X", 1, 0, "X ab", nullptr},
      {Cmd::Replace, "ab", "X", 3, 0, "X X", nullptr},
      {Cmd::Replace, "ab", "X", 3, 0, nullptr, "找不到「ab」字串！"}}},
    {"an empty replace text deletes the occurrence", "a-b-c", 0,
     {{Cmd::Replace, "-", "", 1, 0, "ab-c", nullptr}}},
    {"a replace text holding the find text finds the same place again", "ab ab", 0,
     {{Cmd::Replace, "ab", "[ab]", 4, 0, "[ab] ab", nullptr},
      {Cmd::Replace, "ab", "[ab]", 5, 0, "[[ab]] ab", nullptr}}},
    {"an empty find text never matches", "abc", 1,
     {{Cmd::Find, "", nullptr, 1, 0, nullptr, "找不到「」字串！"},
      {Cmd::Replace, "", "x", 1, 0, nullptr, "找不到「」字串！"}}},
    {"the message quotes a Chinese find text", "abc", 0,
     {{Cmd::Find, "中文", nullptr, 0, 0, nullptr, "找不到「中文」字串！"},
      {Cmd::Replace, "中文", "", 0, 0, nullptr, "找不到「中文」字串！"}}},
};

class FindReplaceCommands : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { editor.show(); }

    EditorArea editor;
    RecordingPrompter prompter;
};

// Runs the steps of one case and carries the expected text and modified flag along, so a step that
// should change nothing is checked against the state before it.
TEST_P(FindReplaceCommands, Steps)
{
    const Case &c = GetParam();
    editor.setText(big5(c.text));
    // Cleared so that only a replacement can set it again.
    editor.setModified(false);
    editor.setSelStart(c.caret);
    // Read back from the editor, not taken from the case, because setText has turned lone CR and
    // LF into CR LF.
    QByteArray text = editor.text();
    bool modified = false;
    int step = 0;
    for (const Step &s : c.steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++step);
        // The prompter gathers boxes over all the steps, so each step is judged by how many it
        // adds.
        const std::size_t boxesBefore = prompter.boxes().size();
        // The replace text is converted only for a replace step, as it is nullptr for a find.
        const bool done = s.cmd == Cmd::Find ? findreplace::findNext(editor, big5(s.find), prompter)
                                             : findreplace::replaceFirst(editor, big5(s.find), big5(s.replace), prompter);
        EXPECT_EQ(done, s.message == nullptr);
        EXPECT_EQ(editor.selStart(), s.selStart);
        EXPECT_EQ(editor.selLength(), s.selLength);
        if (s.text) {
            text = big5(s.text);
            // Stays true for the remaining steps: a later find, or a replace that fails, does not
            // clear it.
            modified = true;
        }
        EXPECT_EQ(editor.text(), text);
        // A replacement marks the text modified and is the undo step: the
        // occurrence it replaced is never lost.
        EXPECT_EQ(editor.isModified(), modified);
        // Loading the text must not count as something to undo, and neither must a find, so the
        // two flags go together here.
        EXPECT_EQ(editor.canUndo(), modified);
        if (!s.message) {
            EXPECT_EQ(prompter.boxes().size(), boxesBefore);
            continue;
        }
        ASSERT_EQ(prompter.boxes().size(), boxesBefore + 1);
        const RecordingPrompter::Prompt box = prompter.boxes().back();
        EXPECT_EQ(box.text, QString::fromUtf8(s.message));
        // Both commands use the same wording when nothing is found; the caption and icon tell them
        // apart.
        EXPECT_EQ(box.caption, s.cmd == Cmd::Find ? QStringLiteral("Information") : QStringLiteral("Error"));
        EXPECT_EQ(box.icon, s.cmd == Cmd::Find ? BoxIcon::Information : BoxIcon::Error);
    }
}

// Each row is named after its intent: "find_walks_the_occurrences_...".
std::string rowName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    // Anything but ASCII letters and digits becomes an underscore, so "character's" turns into
    // "character_s". Google Test accepts no other characters in a name, and no name twice.
    for (const char *p = info.param.why; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, FindReplaceCommands, ::testing::ValuesIn(kCases), rowName);

// An occurrence far down is selected and scrolled into view.
TEST(FindReplaceScrolling, TheFoundOccurrenceComesIntoView)
{
    RecordingPrompter prompter;
    EditorArea editor;
    // Small enough that the 2001 lines cannot all be on screen, so the match shows only if the
    // editor scrolls.
    editor.resize(300, 200);
    editor.show();
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    text += "needle\r\n";
    editor.setText(text);
    ASSERT_TRUE(findreplace::findNext(editor, "needle", prompter));
    EXPECT_EQ(editor.selectedText(), QByteArray("needle"));
    // The lines before it are rows 0 to 1999, so "needle" is in row 2000, which must lie between
    // the first visible row and the last.
    const int firstVisible = EditorProbe(editor).firstVisibleRow();
    const int onScreen = EditorProbe(editor).rowsOnScreen();
    EXPECT_LE(firstVisible, 2000);
    EXPECT_GT(firstVisible + onScreen, 2000);
}

// A character two pairs share is replaced only where it stands for the pair
// searched for (the dialog's text gives the pair the character encodes to),
// and the pairs around a replacement keep their bytes.
TEST(FindReplaceSharedPairs, ReplacingKeepsTheBytesAroundAndInside)
{
    RecordingPrompter prompter;
    EditorArea editor;
    editor.show();
    // ═ as A2A4 and as F9F9, ╭ as F9FA.
    editor.loadText("\xA2\xA4x\xF9\xF9x\xF9\xFA");
    // The search text encodes to F9F9, so the A2A4 at the start is passed over although it shows
    // the same character.
    ASSERT_TRUE(findreplace::replaceFirst(editor, big5("═"), "=", prompter));
    EXPECT_EQ(editor.text(), QByteArray("\xA2\xA4x=x\xF9\xFA"));
    // This puts F9FA in place of the first x, and the next call turns the remaining x into [x].
    // Both must leave the pairs beside them as they are.
    ASSERT_TRUE(findreplace::replaceFirst(editor, "x", "\xF9\xFA", prompter));
    ASSERT_TRUE(findreplace::replaceFirst(editor, "x", "[x]", prompter));
    EXPECT_EQ(editor.text(), QByteArray("\xA2\xA4\xF9\xFA=[x]\xF9\xFA"));
    // A2A4 is still there and still looks like the character searched for, but its bytes differ,
    // so nothing is found.
    EXPECT_FALSE(findreplace::replaceFirst(editor, big5("═"), "=", prompter));
    EXPECT_EQ(editor.text(), QByteArray("\xA2\xA4\xF9\xFA=[x]\xF9\xFA"));
}

// --- the dialogs ----------------------------------------------------------------

TEST(FindDialogs, StartWithDownSetAndTheBoxesClear)
{
    TFindDialog find;
    TReplaceDialog replace;
    EXPECT_EQ(find.windowTitle(), QStringLiteral("尋找"));
    EXPECT_EQ(replace.windowTitle(), QStringLiteral("取代"));
    // The replace dialog derives from the find dialog, so the shared defaults are checked through
    // the base type.
    for (TFindDialog *d : {static_cast<TFindDialog *>(&find), static_cast<TFindDialog *>(&replace)}) {
        EXPECT_EQ(d->options(), TFindDialog::Options(TFindDialog::Down));
        EXPECT_TRUE(d->findText().isEmpty());
        // The dialogs must not block the main window, since the text can be edited while they are
        // open.
        EXPECT_FALSE(d->isModal());
        EXPECT_TRUE(d->findNextButton()->isDefault());
    }
    EXPECT_EQ(replace.replaceButton()->text(), QStringLiteral("取代(&R)"));
    EXPECT_EQ(replace.replaceAllButton()->text(), QStringLiteral("全部取代(&A)"));
    EXPECT_EQ(find.findChildren<QPushButton *>().size(), 2);
    EXPECT_EQ(replace.findChildren<QLineEdit *>().size(), 2);
}

// The replace-all button has no signal of its own here: two different buttons give two OnReplace
// and no OnFind. Whoever handles the signal cannot tell which one was pressed.
TEST(FindDialogs, ReplaceAndReplaceAllBothRaiseOnReplace)
{
    TReplaceDialog d;
    int finds = 0, replaces = 0;
    QObject::connect(&d, &TFindDialog::OnFind, [&] { ++finds; });
    QObject::connect(&d, &TReplaceDialog::OnReplace, [&] { ++replaces; });
    d.replaceButton()->click();
    d.replaceAllButton()->click();
    d.findNextButton()->click();
    EXPECT_EQ(replaces, 2);
    EXPECT_EQ(finds, 1);
}

// Both fields of the replace dialog hold one line of at most 255 CP950 bytes.
TEST(FindDialogs, FieldsHoldOneLineOfAtMost255Bytes)
{
    const QString a253(253, QLatin1Char('a')), a254(254, QLatin1Char('a')), a255(255, QLatin1Char('a'));
    // Each row is tried on both fields, as an insertion at the end of what the field already
    // holds.
    struct Row
    {
        const char *why;
        QString before;
        QString inserted; // as typed or pasted at the end
        QString after;
    };
    // The limit counts bytes, not characters. After 253 letters, "b中" has room for the b, which
    // makes 254, but 中 would end at 256 and is left out whole. Of 300 Chinese characters 127 fit,
    // 254 bytes, and the last byte stays unused.
    const Row rows[] = {
        {"up to the limit", QString(), a255, a255},
        {"one byte more is refused", a255, QStringLiteral("b"), a255},
        {"a double-byte character ending past the limit is refused", a254, QStringLiteral("中"), a254},
        {"a double-byte character ending on the limit", a253, QStringLiteral("中"), a253 + QStringLiteral("中")},
        {"a paste is cut to fit", a253, QStringLiteral("bbb"), a253 + QStringLiteral("bb")},
        {"a paste is cut before a double-byte character it would split", a253, QStringLiteral("b中"),
         a253 + QStringLiteral("b")},
        {"a long paste into an empty field keeps its first 255 bytes", QString(), QString(300, QChar(0x4E2D)),
         QString(127, QChar(0x4E2D))},
        {"only the first line of a paste is kept", QStringLiteral("xy"), QStringLiteral("ab\r\ncd\nef"),
         QStringLiteral("xyab")},
        {"characters CP950 lacks show as '?'", QString(), QStringLiteral("한a"), QStringLiteral("?a")},
    };
    TReplaceDialog d;
    for (QLineEdit *field : {d.findEdit(), d.replaceEdit()})
        for (const Row &r : rows) {
            field->setText(r.before);
            // Moves the cursor to the end without selecting, so the insertion adds to the text and
            // replaces nothing.
            field->end(false);
            field->insert(r.inserted);
            EXPECT_EQ(field->text(), r.after) << r.why;
        }

    // A paste in the middle of the text is cut at its own end; the text after
    // the cursor stays whole.
    d.findEdit()->setText(QStringLiteral("x") + a253 + QStringLiteral("y"));
    // The field is full with 1 + 253 + 1 bytes, so nothing of the paste goes in and the final y is
    // not pushed out.
    d.findEdit()->setCursorPosition(1);
    d.findEdit()->insert(QStringLiteral("中文"));
    EXPECT_EQ(d.findText(), QStringLiteral("x") + a253 + QStringLiteral("y"));
    d.findEdit()->setText(QStringLiteral("x") + a253);
    d.findEdit()->setCursorPosition(1);
    // With 254 bytes there is room for one more: a goes in, b does not, and the cursor stops after
    // the a.
    d.findEdit()->insert(QStringLiteral("ab"));
    EXPECT_EQ(d.findText(), QStringLiteral("xa") + a253);
    EXPECT_EQ(d.findEdit()->cursorPosition(), 2);

    // Typed key by key: the 256th byte does not go in.
    d.findEdit()->clear();
    QTest::keyClicks(d.findEdit(), QString(256, QLatin1Char('z')));
    EXPECT_EQ(d.findText(), QString(255, QLatin1Char('z')));

    // Texts set by the program are cut the same way, on a character boundary.
    const QString zhong(130, QChar(0x4E2D));
    // One letter and 127 double-byte characters make exactly 255 bytes.
    d.setFindText(QStringLiteral("a") + zhong);
    EXPECT_EQ(d.findText(), QStringLiteral("a") + zhong.left(127));
    d.setReplaceText(zhong);
    EXPECT_EQ(d.replaceText(), zhong.left(127));
    d.setFindText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(d.findText(), QStringLiteral("one"));
}

// --- the main window's handlers ----------------------------------------------------

using FindInMainWindow = Form1Test;

// Find next selects in the editor area and brings the main window to the
// front; the dialog's options play no part.
TEST_F(FindInMainWindow, FindNextFromTheDialog)
{
    setText("Cat concat cat");
    memo().setSelStart(0);
    // Kept to compare at the end, after the searches have moved the selection.
    const QString status = form->StatusPanel0->text();
    form->N29->trigger();
    ASSERT_TRUE(form->FindDialog1->isVisible());
    QTest::keyClicks(form->FindDialog1->findEdit(), "cat");
    // Up, whole word, any case: none of them is read.
    form->FindDialog1->setOptions(TFindDialog::WholeWord);

    QTest::mouseClick(form->FindDialog1->findNextButton(), Qt::LeftButton);
    // In "Cat concat cat" the match at 7 is inside a word, so the whole word option had no effect.
    // Ignoring case would have given 0, and searching upwards from the start would have found
    // nothing.
    EXPECT_EQ(memo().selStart(), 7);
    EXPECT_EQ(memo().selLength(), 3);
    EXPECT_TRUE(form->Memo1->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), form);
    EXPECT_TRUE(form->FindDialog1->isVisible());

    // Sent to the dialog's field, as the main window has the focus by now. The search goes on
    // after the selection and reaches the last word at 11.
    QTest::keyClick(form->FindDialog1->findEdit(), Qt::Key_Return); // the default button
    EXPECT_EQ(memo().selStart(), 11);
    form->FindDialog1->findNextButton()->click();
    // Nothing follows the last match, so the selection stays on it and the one message is shown.
    EXPECT_EQ(memo().selStart(), 11);
    EXPECT_EQ(memo().selLength(), 3);
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0].text, QStringLiteral("找不到「cat」字串！"));
    EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("Information"));
    // Neither command refreshes the caret position display.
    EXPECT_EQ(form->StatusPanel0->text(), status);
}

TEST_F(FindInMainWindow, ReplaceButtonsReplaceOnePerPressAndKeepTheFocus)
{
    setText("a1 a1 a1");
    // The caret is at the very end, which must not keep the first press from replacing the first
    // occurrence.
    memo().setSelStart(8);
    form->N30->trigger();
    TReplaceDialog *d = form->ReplaceDialog1;
    ASSERT_TRUE(d->isVisible());
    QTest::keyClicks(d->findEdit(), "a1");
    QTest::keyClicks(d->replaceEdit(), "b");
    d->replaceEdit()->setFocus();
    // Lets the change of focus take effect before the buttons are pressed.
    QApplication::processEvents();

    d->replaceButton()->click();
    EXPECT_EQ(memo().text(), QByteArray("b a1 a1"));
    d->replaceAllButton()->click();
    // Replace all changes one occurrence per press, just like the other button, and so the third
    // a1 is still there.
    EXPECT_EQ(memo().text(), QByteArray("b b a1"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Unlike find next, which hands the focus to the editor, replacing must leave it in the
    // dialog.
    EXPECT_EQ(QApplication::focusWidget()->window(), d);
    EXPECT_EQ(memo().selStart(), 3);

    // The replace dialog's own find-next button finds its find text.
    d->findNextButton()->click();
    // The caret was at 3, after the second b, so the search goes on from there to the a1 at 4.
    EXPECT_EQ(memo().selStart(), 4);
    EXPECT_EQ(memo().selLength(), 2);

    // The first press replaces the last a1; the second finds none left and shows the only message
    // of this test.
    d->replaceAllButton()->click();
    d->replaceButton()->click();
    EXPECT_EQ(memo().text(), QByteArray("b b b"));
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0].text, QStringLiteral("找不到「a1」字串！"));
    EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompter.boxes()[0].icon, BoxIcon::Error);
}

TEST_F(FindInMainWindow, DialogsKeepTextsOptionsAndPlaceWhenClosed)
{
    struct Row
    {
        QAction *open;
        TFindDialog *dialog;
        QPoint place;
    };
    const Row rows[] = {{form->N29, form->FindDialog1, {150, 120}}, {form->N30, form->ReplaceDialog1, {260, 90}}};
    // Each round ends with its dialog open again, which the checks after the loop need.
    for (const Row &r : rows) {
        r.open->trigger();
        QTest::keyClicks(r.dialog->findEdit(), "abc");
        r.dialog->matchCaseBox()->setChecked(true);
        // Choosing up takes away Down, which is set at the start, so MatchCase alone is expected
        // below.
        r.dialog->upButton()->setChecked(true);
        r.dialog->move(r.place);
        QApplication::processEvents();
        // Read back after the move has been processed, because the window system may place the
        // dialog somewhat differently from what was asked.
        const QPoint placed = r.dialog->pos();
        // Closed once by the cancel button, once by Escape.
        r.dialog->cancelButton()->click();
        EXPECT_FALSE(r.dialog->isVisible());
        r.open->trigger();
        QTest::keyClick(r.dialog->findEdit(), Qt::Key_Escape);
        EXPECT_FALSE(r.dialog->isVisible());
        r.open->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(r.dialog->isVisible());
        EXPECT_EQ(r.dialog->findText(), QStringLiteral("abc"));
        EXPECT_EQ(r.dialog->options(), TFindDialog::Options(TFindDialog::MatchCase));
        EXPECT_EQ(r.dialog->pos(), placed);
    }
    // Opening one does not close the other.
    EXPECT_TRUE(form->FindDialog1->isVisible());
    EXPECT_TRUE(form->ReplaceDialog1->isVisible());
    // Opening an open dialog keeps it as it is.
    QTest::keyClicks(form->ReplaceDialog1->replaceEdit(), "xyz");
    // A second trigger while the dialog is visible must not reset its fields.
    form->N30->trigger();
    EXPECT_EQ(form->ReplaceDialog1->replaceText(), QStringLiteral("xyz"));
}

} // namespace
