#include "support/mainwindow.h"
#include "tray/imagelist.h"
#include "tray/qxtrayicon.h"

#include <QAction>

using TrayInWindow = MainWindow;

TEST_F(TrayInWindow, StoredSettingsAndTheHideToggle)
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
