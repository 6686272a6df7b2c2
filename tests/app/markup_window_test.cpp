#include "app/commandtable.h"
#include "markup/commands.h"
#include "support/mainwindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <vector>

using MarkupInWindow = MainWindow;

TEST_F(MarkupInWindow, CommandsKeepTheFocusAndLeaveTheStatusBar)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "word");
    memo().select(0, 4);
    const QString status = form->StatusPanel0->text();
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(memo().text(), QByteArray("[b]word[/b]"));
    EXPECT_TRUE(form->Memo1->hasFocus());
    EXPECT_EQ(form->StatusPanel0->text(), status);

    QTest::mouseClick(form->SpeedButton37, Qt::LeftButton); // ★
    EXPECT_EQ(memo().text(), QByteArray("[b]word[/b]\xA1\xB9"));
    EXPECT_TRUE(form->Memo1->hasFocus());

    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, "ok");
    QTest::mouseClick(form->SpeedButton47, Qt::LeftButton);
    EXPECT_EQ(memo().text(), QByteArray("[b]word[/b]\xA1\xB9ok"));
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("ok"));
}

TEST_F(MarkupInWindow, TypingRightAfterStartGoesToTheSizeBox)
{
    // The size box has the first focus: each key edits it and runs its command.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), "3");
    EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("3"));
    EXPECT_EQ(memo().text(), QByteArray("[size=] [/size=] [size=3] [/size=3] "));
    EXPECT_EQ(QApplication::focusWidget(), form->ComboBox2);
}

TEST_F(MarkupInWindow, PostFormatMenuAndPostingTime)
{
    form->N34->trigger();
    EXPECT_EQ(memo().lineCount(), 3);
    EXPECT_EQ(memo().selStart(), memo().length());
    form->N38->trigger();
    const QByteArray last = memo().line(3);
    EXPECT_TRUE(last.startsWith(cp950::fromUnicode(QStringLiteral("發表時間："))));
    EXPECT_GT(last.size(), 10 + 6); // and a date at least
}

// Each markup control of the command tables runs the handler that writes what
// its row names: clicking it gives the text running that command gives.
TEST_F(MarkupInWindow, EveryMarkupControlWritesWhatItsRowNames)
{
    struct Control { QString name; std::function<void()> use; const markup::Command *writes; };
    std::vector<Control> controls;
    auto click = [](TSpeedButton *b) { return [b] { QTest::mouseClick(b, Qt::LeftButton); }; };
    for (const commands::BarItem &row : commands::formatToolbar())
        if (row.button)
            controls.push_back({row.name, click(form->*row.button), &(markup::tags().*row.writes)});
    for (const commands::SymbolButton &row : commands::symbolBar())
        controls.push_back({row.name, click(form->*row.member), &(markup::symbols().*row.writes)});
    for (const commands::MenuItem &row : commands::mainMenu())
        if (row.writes) {
            QAction *a = form->*row.member;
            controls.push_back({row.name, [a] { a->trigger(); }, &(markup::skeletons().*row.writes)});
        }
    ASSERT_EQ(controls.size(), 14u + 22u + 5u);

    const QByteArray start = cp950::fromUnicode(QStringLiteral("ab甲cd\r\nef"));
    EditorArea expected;
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name.toStdString());
        memo().setText(start);
        memo().select(2, 4);
        expected.setText(start);
        expected.select(2, 4);
        c.use();
        markup::run(expected, *c.writes);
        EXPECT_EQ(memo().text(), expected.text());
        EXPECT_EQ(memo().selStart(), expected.selStart());
    }
}

// A key typed into a combo box's field is one edit, also when the box
// completes it to an item: the command runs once, on the completed text.
TEST_F(MarkupInWindow, ACompletedKeyRunsTheComboCommandOnce)
{
    struct Row { const char *why; TComboBox *TForm1::*box; const char *keys; const char *written; };
    const Row rows[] = {
        {"a colour completed", &TForm1::ComboBox3, "p", " [pink] [/pink] "},
        {"a font completed", &TForm1::ComboBox1, "V", "[font=Verdana] [/font=Verdana] "},
        {"a second key completed again", &TForm1::ComboBox1, "Ve",
         "[font=Verdana] [/font=Verdana] [font=Verdana] [/font=Verdana] "},
        {"no item to complete to", &TForm1::ComboBox1, "x", "[font=x] [/font=x] "},
        {"a size typed whole", &TForm1::ComboBox2, "3", "[size=3] [/size=3] "},
    };
    for (const Row &r : rows) {
        TComboBox *box = form->*r.box;
        // The field emptied first, as the user does before typing a name.
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        ASSERT_TRUE(box->currentText().isEmpty()) << r.why;
        memo().setText("");
        QTest::keyClicks(box, r.keys);
        EXPECT_EQ(memo().text().toStdString(), r.written) << r.why;
    }

    // Erasing the completed part is one edit too.
    form->ComboBox1->setFocus();
    form->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox1, "Ve");
    ASSERT_EQ(form->ComboBox1->lineEdit()->selectedText(), QStringLiteral("rdana"));
    memo().setText("");
    QTest::keyClick(form->ComboBox1, Qt::Key_Backspace);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Ve"));
    EXPECT_EQ(memo().text().toStdString(), "[font=Ve] [/font=Ve] ");
}

// A symbol button's caption shows what it writes; only the blanks may differ
// (the parenthesis pair writes a blank inside each parenthesis, the square
// brackets none).
TEST(SymbolBar, EachCaptionShowsWhatItsButtonWrites)
{
    auto withoutBlanks = [](QString s) { return s.remove(QLatin1Char(' ')); };
    for (const commands::SymbolButton &row : commands::symbolBar()) {
        QString written;
        for (const QByteArray &text : (markup::symbols().*row.writes).texts)
            written += cp950::toUnicode(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        EXPECT_EQ(withoutBlanks(QString::fromUtf8(row.caption)), withoutBlanks(written)) << row.name;
    }
}

// Send to clipboard leaves the whole post selected; a symbol or markup
// clicked then replaces it, and the in-place conversion rewrites it. Each is
// one step: Ctrl+Z brings back exactly what was there, Ctrl+Y redoes it.
TEST_F(MarkupInWindow, ReplacingCommandsAreOneUndoStep)
{
    const QByteArray post("[b]\xA4\xA4\xA4\xE5[/b]\r\n\xF9\xFA line two\r\n");
    struct Row
    {
        const char *what;
        std::function<void()> run;
    };
    const std::vector<Row> rows = {
        {"a symbol after send to clipboard", [&] {
             form->N5->trigger(); // F12
             QTest::mouseClick(form->SpeedButton37, Qt::LeftButton); // ★
         }},
        {"bold after send to clipboard", [&] {
             form->N5->trigger();
             QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
         }},
        {"the in-place conversion", [&] { form->XTHTML1->trigger(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        memo().loadText(std::string_view(post.constData(), static_cast<std::size_t>(post.size())));
        focusEditor();
        row.run();
        const QByteArray after = memo().text();
        ASSERT_NE(after, post);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo().text(), post);
        QTest::keyClick(form->Memo1, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(memo().text(), after);
    }
}
