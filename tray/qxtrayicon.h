// TQXTrayIcon: a non-visual component that owns one icon in the notification
// area and keeps it up to date: its image (the application's icon, an
// animation through an image list, one image of a list, or a stock icon), its
// tooltip and balloons; it turns mouse actions on the icon into events, can
// register one system-wide hot key and can take the application off the
// taskbar while it is minimised.
//
// The owner sets it up between BeginLoading() and EndLoading(): meanwhile icon
// refreshes wait, every other effect of a property happens at once, and
// EndLoading() adds the icon when Active is set, complete with its settings.
// Writing a property with the value it already has does nothing at all.
//
// The application is taken off the taskbar on a minimise only while the icon
// is really in a notification area; otherwise it stays an ordinary minimised
// window. When a notification area appears, an icon that should be shown is
// added to it; when it goes away while the application is hidden, the
// application comes back.
#pragma once

#include "tray/applicationevents.h"
#include "tray/trayplatform.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QTimer;
class TImageList;

using TMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

enum class TOperation { opInsert, opRemove };

class TQXTrayIcon : public QObject
{
    Q_OBJECT

public:
    // Works through the window system (a QtTrayPlatform of its own).
    explicit TQXTrayIcon(QObject *AOwner = nullptr);
    // Works through platform, which must outlive the component.
    TQXTrayIcon(QObject *AOwner, TrayPlatform &platform);
    ~TQXTrayIcon() override;

    // True: the shell accepted the balloon. False on a shell without balloons.
    bool ShowBalloon(const QString &Title, const QString &Text, int Timeout);

    // Component state: being set up by the owner (between BeginLoading and
    // EndLoading), and sitting in a form designer (false in the program).
    void BeginLoading();
    // Ends loading and runs the after-loading hook.
    void EndLoading();
    bool Loading() const { return m_loading; }
    void setDesigning(bool value) { m_designing = value; }

    bool Active() const { return FActive; }
    void setActive(bool value);
    bool Animate() const { return FAnimate; }
    void setAnimate(bool value);
    bool HideAppOnMinimize() const { return FHideAppOnMinimize; }
    void setHideAppOnMinimize(bool value);
    QString Hint() const { return FHint; }
    void setHint(const QString &value);
    int ImageIndex() const { return FImageIndex; }
    void setImageIndex(int value);
    TImageList *ImageList() const { return FImageList; }
    void setImageList(TImageList *value);
    int Interval() const { return FInterval; }
    void setInterval(int value);
    QMenu *PopupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu *value);
    TShortCut ShortCut() const { return FShortCut; }
    void setShortCut(TShortCut value);
    bool ShowAtDesignTime() const { return FShowAtDesignTime; }
    void setShowAtDesignTime(bool value);
    bool ShowHint() const { return FShowHint; }
    void setShowHint(bool value);
    bool ShowOnClick() const { return FShowOnClick; }
    void setShowOnClick(bool value);
    bool UseAppIcon() const { return FUseAppIcon; }
    void setUseAppIcon(bool value);
    TIDI_Icons WinIcon() const { return FWinIcon; }
    void setWinIcon(TIDI_Icons value);

    // Sender is always the component.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnRightClick;
    TNotifyEvent OnShortCut;

protected:
    // After-loading hook: adds the icon when Active.
    virtual void Loaded();
    // Called when a component the properties refer to goes away.
    virtual void Notification(QObject *AComponent, TOperation Operation);

private:
    void UpdateIconData();
    void AddIcon();
    void ModifyIcon();
    void DeleteIcon();
    void CheckShellVersion();
    void WndProc(TMessage &Message);
    void DoRightClick();
    void RestoreApp();
    void AppMinimize(QObject *Sender);
    void TimerTick();
    void TaskbarCreated();
    void TaskbarGone();

    TNotifyIconData &iconDataInUse() { return FShellV5 ? FIconDataEx : FIconData; }
    void watchRemoval(QObject *component);

    std::unique_ptr<TrayPlatform> m_ownPlatform;
    TrayPlatform *m_platform;
    bool m_loading = false;
    bool m_designing = false;

    bool FActive = false;
    bool FAnimate = false;
    TNotifyIconData FIconData;
    TNotifyIconData FIconDataEx;
    QIcon FDefaultIcon;
    TWindowHandle FWindowHandle = 0;
    bool FHideAppOnMinimize = false;
    QString FHint;
    QIcon FIcon;
    int FAnimIndex = 0;
    int FImageIndex = -1;
    TImageList *FImageList = nullptr;
    int FInterval = 1000;
    TNotifyEvent FOldOnMinimize;
    QMenu *FPopupMenu = nullptr;
    TShortCut FShortCut = 0;
    bool FShowAtDesignTime = false;
    bool FShowHint = false;
    bool FShowOnClick = false;
    bool FShellV5 = false;
    QTimer *FTimer = nullptr;
    bool FUseAppIcon = false;
    TIDI_Icons FWinIcon = idiWINLOGO;
    // An add got past loading and designing, and no delete came since: the icon
    // belongs in the notification area, and goes back into a new one.
    bool m_iconWanted = false;
    // AppMinimize took the application off the screen and nothing brought
    // it back yet.
    bool m_appHidden = false;
};
