// The commands of the main window on a UTF-8 document: each writes, finds,
// counts and converts in UTF-8, and the status bar names the character set.
#include "app/commandtable.h"
#include "app/tform1.h"
#include "document/filecommands.h"
#include "document/finddialog.h"
#include "markup/commands.h"
#include "preview/htmlpage.h"
#include "support/mainwindow.h"
#include "text/editorarea.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using MainWindowUtf8 = MainWindow;

constexpr DocumentFormat kUtf8{Encoding::Utf8, false, false};

QByteArray utf8(const char16_t *s) { return QString::fromUtf16(s).toUtf8(); }

TEST_F(MainWindowUtf8, EveryMarkupControlWritesTheSameTextInUtf8)
{
    struct Control { QString name; std::function<void()> use; };
    std::vector<Control> controls;
    auto click = [](TSpeedButton *b) { return [b] { QTest::mouseClick(b, Qt::LeftButton); }; };
    for (const commands::BarItem &row : commands::formatToolbar())
        if (row.button)
            controls.push_back({row.name, click(form->*row.button)});
    for (const commands::SymbolButton &row : commands::symbolBar())
        controls.push_back({row.name, click(form->*row.member)});
    for (const commands::MenuItem &row : commands::mainMenu())
        if (row.writes) {
            QAction *a = form->*row.member;
            controls.push_back({row.name, [a] { a->trigger(); }});
        }
    ASSERT_EQ(controls.size(), 14u + 22u + 5u);

    // The same text as Big5 and as UTF-8, "甲cd" selected in each.
    const QString start = QStringLiteral("ab甲cd\r\nef");
    EditorArea big5;
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name.toStdString());
        memo().setFormat(DocumentFormat{});
        memo().setText(cp950::fromUnicode(start));
        memo().select(2, 4);
        c.use();
        const QString written = memo().decode(memo().text());
        const EditorArea::Pos caret = memo().selStart();
        const QByteArray caretText = memo().text().left(caret);

        memo().setFormat(kUtf8);
        memo().setText(start.toUtf8());
        memo().select(2, 5);
        c.use();
        EXPECT_EQ(memo().format(), kUtf8);
        EXPECT_EQ(memo().text(), written.toUtf8());
        EXPECT_EQ(memo().text().left(memo().selStart()), memo().fromCp950(caretText));
    }
}

TEST_F(MainWindowUtf8, FindReplaceCaretPageAndClipboardSpeakUtf8)
{
    const QByteArray text = utf8(u"\U0001F600 們 é [b]x[/b]\r\n中[i]y[/i] 们 é");
    memo().setFormat(kUtf8);
    memo().setText(text);
    memo().setModified(false);
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("FormatField"))->isVisibleTo(form));

    // Find selects the occurrence by its UTF-8 bytes.
    form->FindDialog1->setFindText(QStringLiteral("é"));
    form->FindDialog1Find(nullptr);
    EXPECT_EQ(memo().selStart(), 9);
    EXPECT_EQ(memo().selLength(), 2);
    EXPECT_EQ(memo().selectedText(), utf8(u"é"));
    form->FindDialog1Find(nullptr);
    EXPECT_EQ(memo().selStart(), text.lastIndexOf(utf8(u"é")));

    // The caret display counts the line's bytes: 中 takes three columns.
    memo().select(text.indexOf("[i]"), 0);
    form->Memo1KeyUp(nullptr, 0, {});
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("  行: 2  列: 4"));

    // The fields hold 255 bytes of UTF-8: 85 characters of three bytes.
    const QString many(100, QChar(u'中'));
    form->FindDialog1->setFindText(many);
    EXPECT_EQ(form->FindDialog1->findText(), many.left(85));
    EXPECT_EQ(TFindDialog::fieldText(QStringLiteral("\U0001F600"), true), QStringLiteral("\U0001F600"));

    // Replace takes what Big5 lacks.
    form->ReplaceDialog1->setFindText(QStringLiteral("们"));
    form->ReplaceDialog1->setReplaceText(QStringLiteral("♥"));
    form->ReplaceDialog1Replace(form->ReplaceDialog1);
    const QByteArray replaced = QByteArray(text).replace(utf8(u"们"), utf8(u"♥"));
    EXPECT_EQ(memo().text(), replaced);

    // Send to clipboard: the whole text.
    QTest::mouseClick(form->SpeedButton15, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(replaced));

    // The in-place page converts the markup right after a character of
    // three bytes (which Big5's second-byte rule would take for a trail).
    form->XTHTML1->trigger();
    EXPECT_EQ(memo().text(), QByteArray(kInPlaceHead.data(), kInPlaceHead.size())
                                 + utf8(u"\U0001F600 們 é <b>x</b>\r\n中<i>y</i> ♥ é\r\n")
                                 + QByteArray(kPageTail.data(), kPageTail.size()));
    // The preview declares UTF-8.
    const QByteArray page = previewDocument(utf8(u"中[b]x[/b]\r\n"), true);
    EXPECT_TRUE(page.startsWith(QByteArray(kPreviewHeadUtf8.data(), kPreviewHeadUtf8.size())));
    EXPECT_TRUE(page.contains(utf8(u"中<b>x</b>")));
    EXPECT_FALSE(previewDocument(cp950::fromUnicode(QStringLiteral("中[b]")), false).contains("charset=utf-8"));

    // A new document is Big5, and the bar shows its caret field only.
    memo().setModified(false);
    form->N7Click(nullptr);
    EXPECT_EQ(memo().format(), DocumentFormat{});
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("FormatField"))->isVisibleTo(form));
}

TEST_F(MainWindowUtf8, Big5TellsInTheStatusBarWhatItCouldNotHold)
{
    auto *notice = form->findChild<QLabel *>(QStringLiteral("ReplacedNotice"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisibleTo(form));
    QApplication::clipboard()->setText(QStringLiteral("caf\u00E9 \u2665"));
    focusEditor();
    form->SpeedButton24->click(); // paste
    EXPECT_EQ(memo().text(), QByteArray("cafe ?"));
    EXPECT_TRUE(notice->isVisibleTo(form));
    EXPECT_EQ(notice->text(), FileCommands::replacedCharactersText(2));
    EXPECT_TRUE(prompter.boxes().empty()); // no box
}

} // namespace
