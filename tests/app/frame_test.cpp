#include "app/errorbox.h"
#include "support/mainwindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QSignalSpy>

#include <functional>
#include <QStatusBar>

using Frame = MainWindow;

TEST_F(Frame, StartsUntitledEmptyAndClean)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
    EXPECT_EQ(memo().length(), 0);
    EXPECT_FALSE(memo().isModified());
    EXPECT_FALSE(form->currentFile().has_value());
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("  行: 1  列: 1"));
    // The size combo box takes the first focus, so typing goes there.
    EXPECT_EQ(QApplication::focusWidget(), form->ComboBox2);
}

TEST_F(Frame, LayoutStackAtTheInitialSize)
{
    EXPECT_EQ(form->centralWidget()->height() + form->StatusBar1->height(), 480);
    EXPECT_EQ(form->width(), 631);
    struct Row { QWidget *bar; int y; int height; };
    const Row rows[] = {{form->Panel2, 0, 32}, {form->Panel1, 32, 32}, {form->Panel3, 64, 30}};
    for (const Row &r : rows) {
        EXPECT_EQ(r.bar->y(), r.y) << r.bar->objectName().toStdString();
        EXPECT_EQ(r.bar->height(), r.height);
    }
    EXPECT_EQ(form->Memo1->y(), 94);
    EXPECT_EQ(form->Memo1->height(), 342);
    EXPECT_EQ(form->Panel4->height(), 25);
    EXPECT_EQ(form->StatusPanel0->width(), 100);
    // At the initial width only the left edge of the custom-symbol group shows.
    EXPECT_EQ(form->Panel5->x(), 610);
    EXPECT_GT(form->Panel5->x() + form->Edit1->x(), form->Panel4->width());
}

TEST_F(Frame, ButtonsAreFlatUnfocusableAndNamedByTheirHints)
{
    struct Row { TSpeedButton *b; int left; const char *hint; };
    const Row rows[] = {{form->SpeedButton16, 1, "開啟新檔"}, {form->SpeedButton50, 128, "列印"},
                        {form->SpeedButton15, 355, "傳至剪貼簿"}, {form->SpeedButton1, 1, "粗體"},
                        {form->SpeedButton14, 415, "加入項目"}, {form->SpeedButton47, 127, "加符號至編輯區"}};
    for (const Row &r : rows) {
        EXPECT_EQ(r.b->x(), r.left);
        EXPECT_EQ(r.b->toolTip(), QString::fromUtf8(r.hint));
        EXPECT_EQ(r.b->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(r.b->autoRaise());
    }
    EXPECT_EQ(form->SpeedButton1->accessibleName(), QStringLiteral("粗體"));
    EXPECT_EQ(form->SpeedButton44->text(), QString(QChar(0xFE56)));
    EXPECT_EQ(form->SpeedButton46->text(), QString(QChar(0xFF20)));
}

TEST_F(Frame, HelpButtonKeepsToTheRightEdge)
{
    EXPECT_EQ(form->SpeedButton20->x(), 595);
    form->resize(900, form->height());
    QApplication::processEvents();
    EXPECT_EQ(form->Panel2->width() - form->SpeedButton20->x(), 631 - 595);
    EXPECT_EQ(form->Panel2->width() - form->Bevel10->x(), 631 - 627);
    EXPECT_EQ(form->SpeedButton21->x(), 325); // the others stay where they are
    form->resize(799, form->height());
    QApplication::processEvents();
    EXPECT_LE(form->Panel5->x() + form->Panel5->width(), form->Panel4->width());
}

TEST_F(Frame, HidingAndShowingBarsClosesAndReopensTheStack)
{
    form->N24->trigger(); // general toolbar off
    QApplication::processEvents();
    EXPECT_FALSE(form->N24->isChecked());
    EXPECT_TRUE(form->Panel2->isHidden());
    EXPECT_EQ(form->Panel1->y(), 0);
    EXPECT_EQ(form->Memo1->height(), 342 + 32);
    form->N24->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->N24->isChecked());
    EXPECT_EQ(form->Panel2->y(), 0);
    EXPECT_EQ(form->Panel1->y(), 32);

    form->ComboBox1->setEditText(QStringLiteral("Verdana"));
    form->ZQM2->trigger();
    form->ZQM2->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(form->Panel3->isHidden());
    EXPECT_TRUE(form->ZQM2->isChecked());
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Verdana"));
}

TEST_F(Frame, MenusHoldTheirCaptionsTicksAndShortcuts)
{
    const QList<QAction *> bar = form->MainMenu1->actions();
    QStringList titles;
    for (QAction *a : bar)
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"檔案(&F)", "編輯(&E)", "檢視(&V)", "尋找(&S)", "格式(&O)", "文章格式(&K)",
                                   "轉換(&T)", "說明(&H)"}));
    EXPECT_EQ(form->N16->text(), QStringLiteral("復    原"));
    EXPECT_EQ(form->N37->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_TRUE(form->N42->isCheckable() && form->N42->isChecked());
    EXPECT_TRUE(form->W1->isCheckable() && !form->W1->isChecked());
    EXPECT_TRUE(form->N12->isSeparator());
    QStringList popup;
    for (QAction *a : form->PopupMenu1->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"復        原(&U)", "-", "剪        下(&T)", "複        製(&C)", "貼        上(&P)", "-",
                                  "清空內容(&D)", "-", "全        選(&A)"}));
}

TEST_F(Frame, ComboChangeFiresOnEveryEditAndOnAPick)
{
    QSignalSpy spy(form->ComboBox1, &TComboBox::OnChange);
    form->ComboBox1->lineEdit()->clear();
    spy.clear();
    QTest::keyClicks(form->ComboBox1->lineEdit(), "Ta");
    EXPECT_GE(spy.count(), 2); // one per edit, completion included
    spy.clear();
    form->ComboBox1->setEditText(QStringLiteral("Arial"));
    QApplication::processEvents();
    spy.clear();
    emit form->ComboBox1->activated(1); // picking the item already shown
    EXPECT_EQ(spy.count(), 1);
}

// The boxes make their drop-down list only when it first drops; the list is
// then the one a box made editable the usual way shows, in Fusion (with a
// scroll bar) and in a style whose lists drop as pop-ups for editable boxes
// too.
TEST(ComboList, DropsAsAnEditableBoxsList)
{
    class PopUpLists : public QProxyStyle
    {
    public:
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *data) const override
        {
            return hint == SH_ComboBox_Popup ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    const auto dropped = [](QComboBox &box, bool scrollBar) {
        for (int i = 0; i < 20; ++i)
            box.addItem(QStringLiteral("項目 %1").arg(i));
        box.setMaxVisibleItems(8);
        box.setGeometry(0, 0, 120, 22);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.showPopup();
        QWidget *list = box.view()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        EXPECT_EQ(box.view()->verticalScrollBar()->isVisible(), scrollBar);
        const QImage image = list->grab().toImage();
        box.hidePopup();
        return image;
    };
    const QString before = QApplication::style()->name();
    for (const bool popUps : {false, true}) {
        SCOPED_TRACE(popUps ? "pop-up lists" : "Fusion");
        QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        QApplication::setStyle(popUps ? new PopUpLists(fusion) : fusion);
        TComboBox ours;
        QComboBox usual;
        usual.setEditable(true);
        // A pop-up list is as long as the items, or scrolls by arrows.
        EXPECT_EQ(dropped(ours, !popUps), dropped(usual, !popUps));
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

// Every main-menu shortcut reaches its item wherever the focus is.
TEST_F(Frame, ShortcutsAreRoutedWindowWide)
{
    std::vector<QAction *> items;
    for (QAction *a : form->findChildren<QAction *>())
        if (!a->shortcut().isEmpty())
            items.push_back(a);
    ASSERT_EQ(items.size(), 19u);
    // Keep the commands from doing anything: count the triggers only.
    for (QAction *a : items)
        a->disconnect(form);
    QWidget *targets[] = {form->ComboBox1->lineEdit(), form->ComboBox2->lineEdit(), form->Edit1, form->Memo1};
    for (QWidget *target : targets) {
        target->setFocus();
        QApplication::processEvents();
        for (QAction *a : items) {
            QSignalSpy spy(a, &QAction::triggered);
            const QKeyCombination k = a->shortcut()[0];
            QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
            EXPECT_EQ(spy.count(), 1) << a->objectName().toStdString() << " in "
                                      << target->objectName().toStdString();
        }
    }
}

// With a combo box's list dropped down the keys go to the list, yet the
// main menu's shortcuts still come first; the list closes for the command.
TEST_F(Frame, ShortcutsWorkWhileAComboBoxListIsOpen)
{
    struct Row { const char *why; QKeyCombination key; std::function<bool()> ran; };
    const Row rows[] = {
        {"F12 sends the text to the clipboard", Qt::Key_F12,
         [] { return QApplication::clipboard()->text() == QStringLiteral("hello"); }},
        {"Ctrl+Delete clears the editor area", Qt::CTRL | Qt::Key_Delete, [this] { return memo().length() == 0; }},
    };
    for (const Row &r : rows) {
        QApplication::clipboard()->clear();
        setText("hello");
        form->ComboBox1->setFocus();
        form->ComboBox1->showPopup();
        QWidget *list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr);
        QWidget *target = list->focusWidget() ? list->focusWidget() : list;
        QTest::keyClick(target, r.key.key(), r.key.keyboardModifiers());
        EXPECT_TRUE(r.ran()) << r.why;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << r.why;
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Arial")) << r.why;
    }
}

TEST_F(Frame, CopyAndPasteKeysInAComboBoxActOnTheEditor)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "hello");
    memo().select(0, 5);
    form->ComboBox1->lineEdit()->setFocus();
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Arial"));
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    QTest::keyClick(form->ComboBox1->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo().text(), QByteArray("XY"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Arial"));
}

TEST_F(Frame, CtrlDeleteInTheEditorEmptiesIt)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "one two");
    memo().setSelStart(0);
    QTest::keyClick(form->Memo1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(memo().length(), 0);
    EXPECT_FALSE(memo().isModified());
}

TEST(ErrorBox, AddsAFullStopAfterALastCharacterThatSortsAfterIt)
{
    struct Row { const char *message; const char *shown; };
    const Row rows[] = {
        {"Cannot open file /tmp/a.txt", "Cannot open file /tmp/a.txt."},
        {"Done.", "Done."},
        {"(see above)", "(see above)"},
        {"Stop!", "Stop!"},
        {"Error 42", "Error 42."},
        {"找不到檔案", "找不到檔案."},
        {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(errorbox::withFullStop(QString::fromUtf8(r.message)), QString::fromUtf8(r.shown)) << r.message;
}

TEST_F(Frame, AnErrorInAHandlerIsShownAndTheProgramGoesOn)
{
    prompter.files.push_back(QStringLiteral("/nonexistent/folder/x.txt"));
    form->N9->trigger(); // Open
    ASSERT_FALSE(prompter.boxes().empty());
    const RecordingPrompter::Prompt box = prompter.boxes().back();
    EXPECT_EQ(box.caption, QStringLiteral("Plumora 3.0"));
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.text, QStringLiteral("Cannot open file /nonexistent/folder/x.txt."));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}
