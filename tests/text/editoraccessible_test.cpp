// The editor area as a screen reader reads it: character offsets (UTF-16
// units, a line break two) against the text as Qt itself would count and cut
// it, the caret and selection, and edits made through the accessible object.
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class AccessibleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e.resize(400, 300);
        e.show();
        QApplication::processEvents();
    }
    QAccessibleInterface *editor() const
    {
        QWidget *view = e.focusProxy();
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleTextInterface *text() const { return editor()->textInterface(); }

    EditorArea e;
};

// Chinese, ASCII, CR LF, an empty line, and a byte that is no character (it
// shows as a character beyond 16 bits, two UTF-16 units).
const QByteArray kPost = cp950::fromUnicode(QStringLiteral("甲a\r\n乙丙 word two\r\n\r\n")) + "\x81" + cp950::fromUnicode(QStringLiteral(" z。end"));

} // namespace

TEST_F(AccessibleEditor, IsAnEditableMultiLineTextNamedAfterTheEditorArea)
{
    e.setAccessibleName(QStringLiteral("編輯區"));
    QAccessibleInterface *a = editor();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("編輯區"));
    EXPECT_TRUE(a->state().editable);
    EXPECT_TRUE(a->state().multiLine);
    EXPECT_NE(a->textInterface(), nullptr);
    EXPECT_NE(a->editableTextInterface(), nullptr);
}

TEST_F(AccessibleEditor, OffsetsAndBoundariesAgreeWithQtOnTheWholeText)
{
    e.setText(kPost);
    const QString model = QString::fromUtf8(cp950::toUtf8(std::string_view(kPost.constData(), kPost.size()), true));
    ASSERT_GT(model.size(), kPost.size() / 2);
    QAccessibleTextInterface *t = text();
    ASSERT_EQ(t->characterCount(), model.size());
    EXPECT_EQ(t->text(0, t->characterCount()), model);

    // Every piece holds its offset, reads as the text there, and the pieces
    // before and after it are its neighbours.
    for (const QAccessible::TextBoundaryType type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                      QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
        for (int o = 0; o <= model.size(); ++o) {
            if (o < model.size() && model[o].isLowSurrogate())
                continue; // inside a character
            SCOPED_TRACE(testing::Message() << "boundary " << type << " offset " << o);
            int end = std::min<int>(o + 3, model.size());
            end += end < model.size() && model[end].isLowSurrogate();
            EXPECT_EQ(t->text(o, end), model.mid(o, end - o));
            int s = -1, x = -1, bs = -1, bx = -1, as = -1, ax = -1;
            const QString at = t->textAtOffset(o, type, &s, &x);
            EXPECT_EQ(at, model.mid(s, x - s));
            EXPECT_TRUE(s <= o && (o < x || x == s || type == QAccessible::LineBoundary)) << s << " " << x;
            const QString before = t->textBeforeOffset(o, type, &bs, &bx);
            if (s > 0) {
                EXPECT_EQ(bx, s);
                EXPECT_EQ(before, model.mid(bs, bx - bs));
            } else {
                EXPECT_TRUE(before.isEmpty());
            }
            const QString after = t->textAfterOffset(o, type, &as, &ax);
            if (x < model.size()) {
                EXPECT_EQ(as, x);
                EXPECT_EQ(after, model.mid(as, ax - as));
            } else {
                EXPECT_TRUE(after.isEmpty());
            }
        }
    }

    struct Row
    {
        int offset;
        QAccessible::TextBoundaryType type;
        QString text;
        int start;
    };
    const Row rows[] = {
        {0, QAccessible::CharBoundary, QStringLiteral("甲"), 0},
        {3, QAccessible::CharBoundary, QStringLiteral("\r\n"), 2}, // one cluster
        {19, QAccessible::CharBoundary, model.mid(19, 2), 19}, // the byte that is no character
        {7, QAccessible::WordBoundary, QStringLiteral("word"), 7},
        {9, QAccessible::WordBoundary, QStringLiteral("word"), 7},
        {1, QAccessible::LineBoundary, QStringLiteral("甲a\r\n"), 0},
        {4, QAccessible::LineBoundary, QStringLiteral("乙丙 word two\r\n"), 4},
        {17, QAccessible::LineBoundary, QStringLiteral("\r\n"), 17},
        {22, QAccessible::LineBoundary, model.mid(19), 19},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.offset);
        int s = -1, x = -1;
        EXPECT_EQ(t->textAtOffset(r.offset, r.type, &s, &x), r.text);
        EXPECT_EQ(s, r.start);
    }
}

TEST_F(AccessibleEditor, CaretAndSelectionInCharacters)
{
    e.setText(kPost);
    QAccessibleTextInterface *t = text();
    // CP950 5 is the start of the second line, character 4.
    e.select(5, 4); // 乙丙
    int s = 0, x = 0;
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &s, &x);
    EXPECT_EQ(std::pair(s, x), std::pair(4, 6));
    EXPECT_EQ(t->cursorPosition(), 6);
    EXPECT_EQ(t->text(s, x), QStringLiteral("乙丙"));

    // After the byte that is no character: character 21, CP950 position 23.
    t->setCursorPosition(21);
    EXPECT_EQ(e.selStart(), 23);
    EXPECT_EQ(e.selLength(), 0);
    EXPECT_EQ(t->selectionCount(), 0);
    t->setCursorPosition(20); // between its two halves: the character itself
    EXPECT_EQ(e.selStart(), 22);

    t->setSelection(0, 7, 11); // "word"
    EXPECT_EQ(e.selectedText(), QByteArray("word"));
    t->removeSelection(0);
    EXPECT_EQ(t->selectionCount(), 0);
    // Never between the CR and the LF of a line break.
    t->setCursorPosition(3);
    EXPECT_EQ(t->cursorPosition() == 2 || t->cursorPosition() == 4, true) << t->cursorPosition();
}

TEST_F(AccessibleEditor, EditsGoThroughTheEditorArea)
{
    e.setText(cp950::fromUnicode(QStringLiteral("甲a\r\nb")));
    QAccessibleEditableTextInterface *edit = editor()->editableTextInterface();
    edit->insertText(4, QStringLiteral("乙"));
    EXPECT_EQ(e.text(), cp950::fromUnicode(QStringLiteral("甲a\r\n乙b")));
    edit->replaceText(0, 1, QStringLiteral("丙丁"));
    EXPECT_EQ(e.text(), cp950::fromUnicode(QStringLiteral("丙丁a\r\n乙b")));
    edit->deleteText(3, 5);
    EXPECT_EQ(e.text(), cp950::fromUnicode(QStringLiteral("丙丁a乙b")));
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(text()->characterCount(), 5);
}

// The object exists from the first show on, but its index of character counts
// is made at the first question: a text loaded before it, and edits after it,
// are counted exactly.
TEST_F(AccessibleEditor, CountsStartAtTheFirstQuestionAndFollowEdits)
{
    ASSERT_NE(editor(), nullptr);
    const QByteArray lines = kPost.repeated(200);
    e.loadText(std::string_view(lines.constData(), static_cast<std::size_t>(lines.size())), [] {});
    QString model = QString::fromUtf8(cp950::toUtf8(std::string_view(lines.constData(), lines.size()), true));
    ASSERT_EQ(text()->characterCount(), model.size());
    const int last = static_cast<int>(model.size()) - 3;
    EXPECT_EQ(text()->text(last, last + 3), model.mid(last));
    editor()->editableTextInterface()->insertText(0, QStringLiteral("丁\r\n"));
    model.prepend(QStringLiteral("丁\r\n"));
    EXPECT_EQ(text()->characterCount(), model.size());
    EXPECT_EQ(text()->text(last + 3, last + 6), model.mid(last + 3));
}
