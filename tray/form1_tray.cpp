// TForm1's notification-area icon: the blinking icon with its tooltip, the
// welcome balloon, and the switch that hides the program from the taskbar
// while it is minimised.
#include "app/tform1.h"
#include "resources/icons.h"
#include "tray/applicationevents.h"
#include "tray/imagelist.h"
#include "tray/qxtrayicon.h"

#include <QAction>

void TForm1::setupTray()
{
    ImageList1 = new TImageList(this);
    ImageList1->Add(trayImage(0));
    ImageList1->Add(trayImage(1));

    // The icon's settings, written while loading: the icon is added once,
    // complete, when loading ends.
    ApplicationEvents::setMainWindow(this);
    QXTrayIcon1 = new TQXTrayIcon(this);
    QXTrayIcon1->BeginLoading();
    QXTrayIcon1->setActive(true);
    QXTrayIcon1->setAnimate(true);
    QXTrayIcon1->setHideAppOnMinimize(true);
    QXTrayIcon1->setHint(QStringLiteral("Plumora 3.0"));
    QXTrayIcon1->setImageIndex(0);
    QXTrayIcon1->setImageList(ImageList1);
    QXTrayIcon1->setShortCut(0);
    QXTrayIcon1->setShowAtDesignTime(false);
    QXTrayIcon1->setShowHint(true);
    QXTrayIcon1->setShowOnClick(true);
    QXTrayIcon1->setUseAppIcon(false);
    QXTrayIcon1->setWinIcon(idiQUESTION);
    QXTrayIcon1->OnShortCut = [this](QObject *Sender) { QXTrayIcon1ShortCut(Sender); };
    QXTrayIcon1->EndLoading();
}

void TForm1::showWelcomeBalloon()
{
    QXTrayIcon1->ShowBalloon(QStringLiteral("歡迎使用"), QStringLiteral("Plumora 3.0"), 3000);
}

void TForm1::QXTrayIcon1ShortCut(QObject *)
{
    ApplicationEvents::showApplicationWindow(trayapi::SwShow);
    ApplicationEvents::showApplicationWindow(trayapi::SwRestore);
}

void TForm1::N42Click(QObject *)
{
    QXTrayIcon1->setHideAppOnMinimize(!QXTrayIcon1->HideAppOnMinimize());
    N42->setText(QXTrayIcon1->HideAppOnMinimize() ? QStringLiteral("隱藏主視窗") : QStringLiteral("顯示主視窗"));
}

