#include "support/mainwindow.h"
#include "tray/applicationevents.h"
#include "tray/imagelist.h"
#include "tray/qxtrayicon.h"
#include "tray/trayplatform.h"

#include <QAction>
#include <QTimer>
#include <QToolTip>
#include <functional>

using TrayInWindow = MainWindow;

TEST_F(TrayInWindow, IconSettingsAtStartAndTheHideToggle)
{
    TQXTrayIcon &tray = *form->QXTrayIcon1;
    EXPECT_TRUE(tray.Active());
    EXPECT_TRUE(tray.Animate());
    EXPECT_TRUE(tray.HideAppOnMinimize());
    EXPECT_EQ(tray.Hint(), QStringLiteral("Plumora 3.0"));
    EXPECT_EQ(tray.ImageList(), form->ImageList1);
    EXPECT_EQ(form->ImageList1->Count(), 2);
    EXPECT_EQ(tray.WinIcon(), idiQUESTION);
    EXPECT_TRUE(tray.ShowOnClick());
    EXPECT_EQ(tray.ShortCut(), 0);

    struct Row { bool hides; const char *caption; };
    const Row rows[] = {{false, "顯示主視窗"}, {true, "隱藏主視窗"}};
    for (const Row &r : rows) {
        QTest::keyClick(form, Qt::Key_F9);
        EXPECT_EQ(tray.HideAppOnMinimize(), r.hides);
        EXPECT_EQ(form->N42->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(form->N42->isChecked(), r.hides);
    }
}

namespace {

// Runs the application's event loop with action queued first. True when the
// loop ended (the program would have ended); false when it was still running
// a second later.
bool endsTheProgram(const std::function<void()> &action)
{
    QTimer::singleShot(0, action);
    bool stillRunning = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    fallback.start(1000);
    QApplication::exec();
    return !stillRunning;
}

int closeQuestions(const RecordingPrompter &prompter)
{
    int asked = 0;
    for (const RecordingPrompter::Prompt &box : prompter.boxes())
        asked += box.caption == QStringLiteral("關閉程式-確認視窗");
    return asked;
}

} // namespace

// With unsaved text, no way of ending the program passes the question; and a
// main window hidden in the notification area counts as open.
TEST_F(TrayInWindow, NoWayOfEndingTheProgramPassesTheUnsavedTextQuestion)
{
    struct Way
    {
        const char *intent;
        bool hiddenInTray;
        std::function<void()> end;
        bool answer;
        int questions;
        bool ends;
    };
    QWidget other;
    const auto quit = [] { QCoreApplication::quit(); };
    const auto closeOther = [&] {
        other.show();
        other.close();
    };
    // The tray icon's tooltip: shown while the pointer rests on the icon, and
    // closed when it moves away.
    const auto tooltipGoes = [&] {
        QToolTip::showText(QPoint(20, 20), QStringLiteral("Plumora 3.0"), &other);
        QToolTip::hideText();
    };
    const Way ways[] = {
        {"quit, main window on screen, question cancelled", false, quit, false, 1, false},
        {"quit, main window hidden in the tray, question cancelled", true, quit, false, 1, false},
        {"the last other window closes, main window hidden in the tray", true, closeOther, true, 0, false},
        {"a tooltip goes away, main window hidden in the tray", true, tooltipGoes, true, 0, false},
        {"quit, main window hidden in the tray, question answered OK", true, quit, true, 1, true},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.intent);
        setText("unsaved");
        ASSERT_TRUE(memo().isModified());
        form->show();
        QApplication::processEvents();
        if (way.hiddenInTray) {
            ApplicationEvents::showApplicationWindow(trayapi::SwHide);
            ASSERT_FALSE(form->isVisible());
        }
        prompter.clear();
        prompter.confirmations = {way.answer};
        EXPECT_EQ(endsTheProgram(way.end), way.ends);
        EXPECT_EQ(closeQuestions(prompter), way.questions);
        ApplicationEvents::showApplicationWindow(trayapi::SwShow);
        if (way.ends)
            break; // the main window is closed for good
    }
}
