/*
 * Keeps an icon in the notification area and turns clicks on it into callbacks. Property setters
 * store their value and, where the picture or hint may change, call ModifyIcon, which rebuilds the
 * record in UpdateIconData and hands it to the platform. Clicks, the hot key and news of the
 * notification area come back as messages to WndProc, through the window allocated in the
 * constructor. BeginLoading holds the icon back until EndLoading, so that properties set in
 * between go out together. FActive is what the owner asked for; m_iconWanted decides whether a new
 * notification area gets the icon again.
 */
#include "tray/qxtrayicon.h"

#include "text/codepage.h"
#include "tray/imagelist.h"
#include "tray/qttrayplatform.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

using namespace trayapi;

TQXTrayIcon::TQXTrayIcon(QObject *AOwner)
    : TQXTrayIcon(AOwner, *new QtTrayPlatform)
{
    // The delegated constructor borrowed the platform; this one owns it.
    m_ownPlatform.reset(m_platform);
}

TQXTrayIcon::TQXTrayIcon(QObject *AOwner, TrayPlatform &platform)
    : QObject(AOwner)
    , m_platform(&platform)
{
    // Comes first because the layout found here sizes the record and sets how many bytes of hint
    // fit in it.
    CheckShellVersion();
    FWindowHandle = m_platform->allocateHWnd([this](TMessage &Message) { WndProc(Message); });
    FTimer = new QTimer(this);
    connect(FTimer, &QTimer::timeout, this, &TQXTrayIcon::TimerTick);
    FDefaultIcon = m_platform->loadStockIcon(FWinIcon);
    FTimer->setInterval(FInterval);
}

TQXTrayIcon::~TQXTrayIcon()
{
    // The icon goes while its window still exists, since the record names it by that window's
    // handle.
    if (FActive)
        DeleteIcon();
    // Nothing may call into the component once it is gone: the application's
    // minimise handler goes back to the one it replaced, and the hot key is
    // given up.
    if (FHideAppOnMinimize) {
        ApplicationEvents::setOnMinimize(FOldOnMinimize);
        FOldOnMinimize = nullptr;
    }
    if (FShortCut != 0 && !m_designing)
        m_platform->unregisterHotKey(FWindowHandle, 0);
    m_platform->deallocateHWnd(FWindowHandle);
    FIcon = QIcon();
    FTimer->stop();
    delete FTimer;
    FTimer = nullptr;
}

void TQXTrayIcon::BeginLoading()
{
    m_loading = true;
}

void TQXTrayIcon::EndLoading()
{
    if (!m_loading)
        return;
    // Cleared before Loaded, because AddIcon does nothing while the flag is set.
    m_loading = false;
    Loaded();
}

void TQXTrayIcon::Loaded()
{
    // Setting Active during loading only stored the value; the icon is added here.
    if (FActive)
        AddIcon();
}

void TQXTrayIcon::Notification(QObject *AComponent, TOperation Operation)
{
    if (Operation != TOperation::opRemove)
        return;
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
    if (AComponent == FImageList)
        FImageList = nullptr;
}

void TQXTrayIcon::watchRemoval(QObject *component)
{
    // By the time destroyed is emitted the menu or list is no longer whole, so Notification may
    // compare its address but not use it.
    if (component)
        connect(component, &QObject::destroyed, this,
                [this](QObject *gone) { Notification(gone, TOperation::opRemove); });
}

void TQXTrayIcon::CheckShellVersion()
{
    FShellV5 = false;
    FShellV5 = m_platform->shellIsVersion5();
}

void TQXTrayIcon::UpdateIconData()
{
    FIcon = QIcon();
    // The application icon wins over animation, and animation over the fixed image index;
    // whichever yields no picture falls back to the stock icon.
    if (FUseAppIcon) {
        FIcon = QApplication::windowIcon();
    } else if (FAnimate) {
        if (FImageList && FImageList->Count() > 0 && FAnimIndex < FImageList->Count()) {
            FIcon = FImageList->GetIcon(FAnimIndex);
            // With three images the frames run 0, 1, 2, 0. Any update takes a step, so a changed
            // hint moves the animation on as a timer tick does.
            ++FAnimIndex;
            if (FAnimIndex >= FImageList->Count())
                FAnimIndex = 0;
        }
    } else if (FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count()) {
        FIcon = FImageList->GetIcon(FImageIndex);
    }
    if (FIcon.isNull())
        FIcon = FDefaultIcon;

    TNotifyIconData &data = iconDataInUse();
    data.cbSize = FShellV5 ? NotifyIconDataSizeV5 : NotifyIconDataSize;
    data.hWnd = FWindowHandle;
    data.uID = 0;
    // Assigned, not or-ed: a NifInfo still set in this record would show its old balloon again at
    // the next update.
    data.uFlags = NifMessage | NifIcon;
    data.uCallbackMessage = WmTrayCallback;
    if (FShellV5) {
        data.dwState = 0;
        data.dwStateMask = 0;
    }
    if (FShowHint) {
        data.uFlags |= NifTip;
        // Cut by bytes, as the record holds them, even inside a character.
        data.szTip = cp950::fromUnicode(FHint).left(FShellV5 ? TipLimitV5 : TipLimit);
    }
    data.hIcon = FIcon;
}

void TQXTrayIcon::AddIcon()
{
    if (m_loading)
        return;
    if (m_designing && !FShowAtDesignTime)
        return;
    UpdateIconData();
    // Set whether or not the platform accepts the icon, so that TaskbarCreated can retry a refused
    // one.
    m_iconWanted = true;
    m_platform->shellNotifyIcon(NimAdd, iconDataInUse());
}

void TQXTrayIcon::ModifyIcon()
{
    // While loading, nothing is sent unless the icon is to show at design time. Without an added
    // icon the platform just refuses the change.
    if ((m_designing && FShowAtDesignTime) || !m_loading) {
        UpdateIconData();
        m_platform->shellNotifyIcon(NimModify, iconDataInUse());
    }
}

void TQXTrayIcon::DeleteIcon()
{
    // Keeps TaskbarCreated from bringing back an icon that was taken away on purpose.
    m_iconWanted = false;
    m_platform->shellNotifyIcon(NimDelete, iconDataInUse());
}

bool TQXTrayIcon::ShowBalloon(const QString &Title, const QString &Text, int Timeout)
{
    if (!FShellV5)
        return false;
    // Added to the flags of the last update, so the balloon travels with the icon's current
    // picture. UpdateIconData must have filled in the window handle before this.
    FIconDataEx.uFlags |= NifInfo;
    FIconDataEx.szInfo = cp950::fromUnicode(Text).left(InfoLimit);
    FIconDataEx.szInfoTitle = cp950::fromUnicode(Title).left(InfoTitleLimit);
    FIconDataEx.uTimeout = static_cast<std::uint32_t>(Timeout);
    FIconDataEx.dwInfoFlags = NiifInfo;
    return m_platform->shellNotifyIcon(NimModify, FIconDataEx);
}

void TQXTrayIcon::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case WmHotKey:
        if (OnShortCut)
            OnShortCut(this);
        Message.Result = 0;
        break;
    case WmTrayCallback:
        // LParam carries the mouse message. A double click arrives as release, double click,
        // release, so OnClick runs twice, once on each side of OnDblClick.
        switch (Message.LParam) {
        case WmLButtonUp:
            if (FShowOnClick)
                RestoreApp();
            if (OnClick)
                OnClick(this);
            break;
        case WmLButtonDblClk:
            if (OnDblClick)
                OnDblClick(this);
            break;
        case WmRButtonUp:
            DoRightClick();
            break;
        default:
            break;
        }
        Message.Result = 0;
        break;
    case WmTaskbarCreated:
        TaskbarCreated();
        Message.Result = 0;
        break;
    case WmTaskbarGone:
        TaskbarGone();
        Message.Result = 0;
        break;
    default:
        Message.Result = m_platform->defWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        break;
    }
}

void TQXTrayIcon::DoRightClick()
{
    // Read before the menu opens: exec returns only once it closes, and by then the mouse has
    // moved on. OnRightClick thus gets the place of the click.
    const QPoint pos = m_platform->cursorPos();
    // The menu's own commands may destroy it while it is open.
    if (QPointer<QMenu> menu = FPopupMenu)
        menu->exec(pos);
    if (OnRightClick)
        OnRightClick(this, Qt::RightButton, Qt::NoModifier, pos.x(), pos.y());
}

void TQXTrayIcon::RestoreApp()
{
    // The application counts as visible from here on, so a notification area that leaves later
    // does not restore it again.
    m_appHidden = false;
    m_platform->showAppWindow(SwShow);
    m_platform->showAppWindow(SwRestore);
}

void TQXTrayIcon::AppMinimize(QObject *Sender)
{
    // The replaced handler still gets its turn, even when the application is not hidden
    // afterwards.
    if (FOldOnMinimize)
        FOldOnMinimize(Sender);
    // Without an icon to click, a hidden application could not be brought
    // back at all: it stays on the taskbar as an ordinary minimised window.
    if (!m_platform->iconShown(FWindowHandle, 0))
        return;
    m_platform->showAppWindow(SwHide);
    m_appHidden = true;
}

void TQXTrayIcon::TaskbarCreated()
{
    // An icon refused for want of a notification area, or lost with the one
    // that went away, goes into the new one.
    if (m_iconWanted)
        AddIcon();
}

void TQXTrayIcon::TaskbarGone()
{
    // The icon was the only way back to the hidden application.
    if (m_appHidden)
        RestoreApp();
}

void TQXTrayIcon::TimerTick()
{
    // UpdateIconData picks the next frame on the way, so this call is all the animation needs.
    ModifyIcon();
}

void TQXTrayIcon::setActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TQXTrayIcon::setAnimate(bool value)
{
    if (value == FAnimate)
        return;
    FAnimate = value;
    // A restarted animation begins at the first image; the timer brings it up one interval later.
    FAnimIndex = 0;
    if (value)
        FTimer->start();
    else
        FTimer->stop();
}

void TQXTrayIcon::setHideAppOnMinimize(bool value)
{
    if (value == FHideAppOnMinimize)
        return;
    FHideAppOnMinimize = value;
    if (value) {
        // Saved before it is replaced, both for AppMinimize to call and for putting it back later.
        FOldOnMinimize = ApplicationEvents::onMinimize();
        ApplicationEvents::setOnMinimize([this](QObject *Sender) { AppMinimize(Sender); });
    } else {
        ApplicationEvents::setOnMinimize(FOldOnMinimize);
        FOldOnMinimize = nullptr;
    }
}

void TQXTrayIcon::setHint(const QString &value)
{
    if (value == FHint)
        return;
    FHint = value;
    ModifyIcon();
}

void TQXTrayIcon::setImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    ModifyIcon();
}

void TQXTrayIcon::setImageList(TImageList *value)
{
    if (value == FImageList)
        return;
    // Otherwise, switching back to this list later would add a second connection to it.
    if (FImageList)
        disconnect(FImageList, &QObject::destroyed, this, nullptr);
    FImageList = value;
    watchRemoval(value);
}

void TQXTrayIcon::setInterval(int value)
{
    if (value == FInterval)
        return;
    FInterval = value;
    // A timer already running starts over with the new interval.
    FTimer->setInterval(value);
}

void TQXTrayIcon::setPopupMenu(QMenu *value)
{
    if (value == FPopupMenu)
        return;
    if (FPopupMenu)
        disconnect(FPopupMenu, &QObject::destroyed, this, nullptr);
    FPopupMenu = value;
    watchRemoval(value);
}

void TQXTrayIcon::setShortCut(TShortCut value)
{
    if (value == FShortCut)
        return;
    FShortCut = value;
    if (m_designing)
        return;
    if (value == 0) {
        m_platform->unregisterHotKey(FWindowHandle, 0);
        return;
    }
    // The old key is given up first: the platform refuses a second registration under the same
    // window and id.
    m_platform->unregisterHotKey(FWindowHandle, 0);
    // The low byte is the key and the higher bits are the modifiers: scCtrl with 0x41 registers
    // ModControl and key 0x41.
    unsigned modifiers = 0;
    if (value & scShift)
        modifiers |= ModShift;
    if (value & scCtrl)
        modifiers |= ModControl;
    if (value & scAlt)
        modifiers |= ModAlt;
    // A refused registration leaves the component without a hot key, silently.
    m_platform->registerHotKey(FWindowHandle, 0, modifiers, value & 0xFF);
}

void TQXTrayIcon::setShowAtDesignTime(bool value)
{
    if (value == FShowAtDesignTime)
        return;
    FShowAtDesignTime = value;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TQXTrayIcon::setShowHint(bool value)
{
    if (value == FShowHint)
        return;
    FShowHint = value;
    ModifyIcon();
}

void TQXTrayIcon::setShowOnClick(bool value)
{
    // Read at the next left click, so the icon needs no update.
    FShowOnClick = value;
}

void TQXTrayIcon::setUseAppIcon(bool value)
{
    if (value == FUseAppIcon)
        return;
    FUseAppIcon = value;
    ModifyIcon();
}

void TQXTrayIcon::setWinIcon(TIDI_Icons value)
{
    if (value == FWinIcon)
        return;
    FWinIcon = value;
    // Loaded even while another image is shown, so that UpdateIconData has the right fallback at
    // hand.
    FDefaultIcon = m_platform->loadStockIcon(value);
    ModifyIcon();
}
