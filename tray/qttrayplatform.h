// The tray platform over Qt: one QSystemTrayIcon per added record, stock
// icons from the style, hot keys through GlobalHotKey, and the application's
// own window standing for its visible top-level windows. A notification area
// appearing or going away (TrayHostWatcher) drops every icon and is told to
// the message windows, which add their icons again to a new one.
#pragma once

#include "tray/trayplatform.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class GlobalHotKey;
class TrayHostWatcher;
class QWidget;

// Turns QSystemTrayIcon's activation reasons into the mouse messages of the
// callback message, where the icon's mouse events cannot be seen directly. A double click comes out as the window system reports
// one: the release of the first click, the double click, the release of the
// second click; Qt backends that already reported a click as Trigger do not
// get it reported twice.
class TrayClickTranslator
{
public:
    // Mouse messages (WmLButtonUp, ...) for an activation at nowMs (a
    // monotonic clock in milliseconds).
    std::vector<std::uint32_t> translate(QSystemTrayIcon::ActivationReason reason, qint64 nowMs,
                                         int doubleClickIntervalMs);

private:
    // When the last two Triggers came; -1: none.
    qint64 m_lastTrigger = -1;
    qint64 m_triggerBefore = -1;
};

class QtTrayPlatform : public QObject, public TrayPlatform
{
    Q_OBJECT

public:
    explicit QtTrayPlatform(QObject *parent = nullptr);
    ~QtTrayPlatform() override;

    TWindowHandle allocateHWnd(TWndMethod method) override;
    void deallocateHWnd(TWindowHandle wnd) override;
    qintptr defWindowProc(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam) override;
    bool shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data) override;
    // The newer layout stands for a notification area that shows balloons.
    bool shellIsVersion5() override;
    bool iconShown(TWindowHandle wnd, std::uint32_t id) override;
    // ApplicationEvents::showApplicationWindow.
    void showAppWindow(int cmdShow) override;
    QIcon loadStockIcon(TIDI_Icons icon) override;
    QPoint cursorPos() override;
    bool registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(TWindowHandle wnd, int id) override;

    // The icon shown for a window and identifier; null when there is none.
    QSystemTrayIcon *trayIcon(TWindowHandle wnd, std::uint32_t id) const;

    // How long a balloon waits for its icon to be placed in the notification
    // area before it is shown wherever the icon is.
    static constexpr int kBalloonPlacementWaitMs = 2000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Icon
    {
        QSystemTrayIcon *icon = nullptr;
        std::uint32_t callbackMessage = 0;
        TrayClickTranslator clicks;
        // The window that draws the icon inside the notification area, where
        // the toolkit has one: its mouse events give the releases.
        QPointer<QWidget> drawn;
    };
    using IconKey = std::pair<TWindowHandle, std::uint32_t>;

    // Messages arrive through the event loop, as posted window messages do.
    void post(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam);
    void postMouse(const IconKey &key, std::uint32_t mouseMessage);
    void activated(IconKey key, QSystemTrayIcon::ActivationReason reason);
    void apply(Icon &icon, const TNotifyIconData &data);
    void showBalloon(const IconKey &key, const QString &title, const QString &text, int timeoutMs);
    void hostChanged();
    void dropIcon(std::map<IconKey, Icon>::iterator it);

    std::map<TWindowHandle, TWndMethod> m_windows;
    TWindowHandle m_nextWindow = 1;
    std::map<IconKey, Icon> m_icons;
    std::map<std::pair<TWindowHandle, int>, std::unique_ptr<GlobalHotKey>> m_hotKeys;
    TrayHostWatcher *m_hostWatcher = nullptr;
};
