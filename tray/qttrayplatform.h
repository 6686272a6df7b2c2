// The tray platform over Qt: one QSystemTrayIcon per added record, stock
// icons from the style, hot keys through TGlobalHotKey, and the application's
// own window standing for its visible top-level windows.
#pragma once

#include "tray/trayplatform.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TGlobalHotKey;

// Turns QSystemTrayIcon's activation reasons into the mouse messages of the
// callback message. A double click comes out as the window system reports
// one: the release of the first click, the double click, the release of the
// second click; Qt backends that already reported a click as Trigger do not
// get it reported twice.
class TTrayClickTranslator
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

class TQtTrayPlatform : public QObject, public TTrayPlatform
{
    Q_OBJECT

public:
    explicit TQtTrayPlatform(QObject *parent = nullptr);
    ~TQtTrayPlatform() override;

    TWindowHandle allocateHWnd(TWndMethod method) override;
    void deallocateHWnd(TWindowHandle wnd) override;
    qintptr defWindowProc(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam) override;
    bool shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data) override;
    // The newer layout stands for a notification area that shows balloons.
    bool shellIsVersion5() override;
    // TApplicationEvents::showApplicationWindow.
    void showAppWindow(int cmdShow) override;
    QIcon loadStockIcon(TIDI_Icons icon) override;
    QPoint cursorPos() override;
    bool registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(TWindowHandle wnd, int id) override;

    // The icon shown for a window and identifier; null when there is none.
    QSystemTrayIcon *trayIcon(TWindowHandle wnd, std::uint32_t id) const;

private:
    struct Icon
    {
        QSystemTrayIcon *icon = nullptr;
        std::uint32_t callbackMessage = 0;
        TTrayClickTranslator clicks;
    };
    using IconKey = std::pair<TWindowHandle, std::uint32_t>;

    // Messages arrive through the event loop, as posted window messages do.
    void post(TWindowHandle wnd, std::uint32_t msg, quintptr wParam, qintptr lParam);
    void activated(IconKey key, QSystemTrayIcon::ActivationReason reason);
    void apply(Icon &icon, const TNotifyIconData &data);

    std::map<TWindowHandle, TWndMethod> m_windows;
    TWindowHandle m_nextWindow = 1;
    std::map<IconKey, Icon> m_icons;
    std::map<std::pair<TWindowHandle, int>, std::unique_ptr<TGlobalHotKey>> m_hotKeys;
};
