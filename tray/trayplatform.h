// The window-system services the tray icon component works through.
//
// The component is written against the notification-area model of the shell:
// a record describes the icon (window, identifier, flags, image, tooltip,
// balloon), messages add, modify and delete it, and mouse actions on the icon
// come back as a callback message to a message window of the component. The
// interface below offers exactly those services; QtTrayPlatform provides
// them over QSystemTrayIcon, and tests replace it with a recording one.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPoint>
#include <QtGlobal>
#include <cstdint>
#include <functional>

// A key and its modifiers in 16 bits: the virtual-key code in the low byte,
// scShift, scCtrl and scAlt above it. 0 means no shortcut.
using TShortCut = quint16;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// The stock icons, in the order in which the component's WinIcon names them.
enum TIDI_Icons { idiAPPLICATION, idiASTERISK, idiEXCLAMATION, idiHAND, idiQUESTION, idiWINLOGO };

// Handle of a message window handed out by the platform; 0 is no window.
using TWindowHandle = quintptr;

// One message to a message window. Result is what the window returns for it.
struct TMessage
{
    std::uint32_t Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};
using TWndMethod = std::function<void(TMessage &Message)>;

// Message, flag and command numbers of the notification-area model.
namespace trayapi {
// Notification-area commands.
inline constexpr std::uint32_t NimAdd = 0;
inline constexpr std::uint32_t NimModify = 1;
inline constexpr std::uint32_t NimDelete = 2;
// Members of the record that a command uses.
inline constexpr std::uint32_t NifMessage = 0x01;
inline constexpr std::uint32_t NifIcon = 0x02;
inline constexpr std::uint32_t NifTip = 0x04;
inline constexpr std::uint32_t NifInfo = 0x10;
// The balloon's icon: information.
inline constexpr std::uint32_t NiifInfo = 1;
// Record sizes of the two layouts, and their text limits in bytes (without the
// terminating zero).
inline constexpr std::uint32_t NotifyIconDataSize = 88;
inline constexpr std::uint32_t NotifyIconDataSizeV5 = 488;
inline constexpr int TipLimit = 63;
inline constexpr int TipLimitV5 = 127;
inline constexpr int InfoLimit = 255;
inline constexpr int InfoTitleLimit = 63;
// Window messages.
inline constexpr std::uint32_t WmUser = 0x0400;
inline constexpr std::uint32_t WmHotKey = 0x0312;
inline constexpr std::uint32_t WmLButtonUp = 0x0202;
inline constexpr std::uint32_t WmLButtonDblClk = 0x0203;
inline constexpr std::uint32_t WmRButtonUp = 0x0205;
inline constexpr std::uint32_t WmMButtonUp = 0x0208;
// The callback message the component asks the notification area to send.
inline constexpr std::uint32_t WmTrayCallback = WmUser + 1033; // 0x0809
// Sent to every message window when a notification area appears (also one
// that replaces another), and when the notification area goes away: its
// icons are gone then, and an icon is shown again only by adding it anew.
inline constexpr std::uint32_t WmTaskbarCreated = 0xC0A0;
inline constexpr std::uint32_t WmTaskbarGone = 0xC0A1;
// Commands for the application's own window.
inline constexpr int SwHide = 0;
inline constexpr int SwShow = 5;
inline constexpr int SwRestore = 9;
// Hot-key modifiers.
inline constexpr unsigned ModAlt = 1;
inline constexpr unsigned ModControl = 2;
inline constexpr unsigned ModShift = 4;
} // namespace trayapi

// The notification-area record. One type serves both layouts; cbSize tells
// which one it is (NotifyIconDataSize: no state or balloon members in use;
// NotifyIconDataSizeV5: all of them). Texts are CP950 bytes, at most the
// layout's limit long.
struct TNotifyIconData
{
    std::uint32_t cbSize = 0;
    TWindowHandle hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    QByteArray szTip;
    std::uint32_t dwState = 0;
    std::uint32_t dwStateMask = 0;
    QByteArray szInfo;
    std::uint32_t uTimeout = 0;
    QByteArray szInfoTitle;
    std::uint32_t dwInfoFlags = 0;
};

class TrayPlatform
{
public:
    virtual ~TrayPlatform() = default;

    // A message window whose messages go to method; messages for a window
    // that has been deallocated are dropped.
    virtual TWindowHandle allocateHWnd(TWndMethod method) = 0;
    virtual void deallocateHWnd(TWindowHandle wnd) = 0;
    // Default handling of a message that a window procedure does not handle.
    virtual qintptr defWindowProc(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam) = 0;

    // Adds, modifies or deletes the icon of data.hWnd and data.uID. A modify
    // with NifInfo shows the balloon of szInfoTitle and szInfo. True when the
    // notification area accepted the command.
    virtual bool shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data) = 0;
    // Whether the notification area takes the newer record layout, the one
    // with balloons.
    virtual bool shellIsVersion5() = 0;
    // Whether the icon of wnd and id is in a notification area right now:
    // added and not deleted, and the notification area that took it still
    // there.
    virtual bool iconShown(TWindowHandle wnd, std::uint32_t id) = 0;

    // SwHide, SwShow or SwRestore on the application's own window.
    virtual void showAppWindow(int cmdShow) = 0;

    virtual QIcon loadStockIcon(TIDI_Icons icon) = 0;
    // The mouse cursor's position on the screen.
    virtual QPoint cursorPos() = 0;

    // A system-wide hot key that sends WmHotKey (WParam = id) to wnd when it is
    // pressed, whatever window is active. modifiers: ModAlt, ModControl,
    // ModShift; virtualKey: a virtual-key code. False when refused.
    virtual bool registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey) = 0;
    virtual bool unregisterHotKey(TWindowHandle wnd, int id) = 0;
};
