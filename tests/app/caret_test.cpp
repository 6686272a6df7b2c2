#include "document/caretdisplay.h"
#include "support/mainwindow.h"

#include <QAction>
#include <QLabel>

namespace {

QString panel(int line, int column)
{
    return QStringLiteral("  行: %1  列: %2").arg(line).arg(column);
}

} // namespace

using Caret = MainWindow;

TEST_F(Caret, LineAndColumnCountCp950Bytes)
{
    memo().setText(cp950::fromUnicode(QStringLiteral("甲乙x\r\nsecond\r\nthird")));
    struct Row { const char *name; EditorArea::Pos start, length; int line, column; };
    const Row rows[] = {
        {"start", 0, 0, 1, 1},
        {"after two Chinese characters", 4, 0, 1, 5},
        {"start of line 3", 15, 0, 3, 1},
        {"a selection: its left end", 9, 4, 2, 3},
    };
    for (const Row &r : rows) {
        memo().select(r.start, r.length);
        EXPECT_EQ(caretPositionText(memo()), panel(r.line, r.column)) << r.name;
    }
}

TEST_F(Caret, RefreshedOnKeyAndMouseReleaseOnly)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "ab");
    EXPECT_EQ(form->StatusPanel0->text(), panel(1, 3));
    // A selection made leftwards shows its left end, not the caret.
    QTest::keyClick(form->Memo1, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(form->StatusPanel0->text(), panel(1, 2));
    // Commands leave the panel alone until the next release.
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(form->StatusPanel0->text(), panel(1, 2));
    QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    EXPECT_EQ(form->StatusPanel0->text(), panel(1, 1));
}

TEST_F(Caret, SecondRowOfAWrappedLine)
{
    memo().setText(QByteArray("abcdefghij ").repeated(30));
    form->W1->trigger();
    QApplication::processEvents();
    ASSERT_GT(memo().lineCount(), 1);
    const EditorArea::Pos rowStart = memo().lineStart(1);
    memo().setSelStart(rowStart + 3);
    EXPECT_EQ(caretPositionText(memo()), panel(2, 4));
}
