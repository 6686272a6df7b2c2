// A tray platform that records every call the component makes, hands out
// solid-colour stock icons and delivers messages to the component's window on
// request, so tests see exactly what the component asks of the window system.
#pragma once

#include "tray/trayplatform.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

inline QIcon solidIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The colour an icon made by solidIcon shows; invalid for a null icon.
inline QColor colourOf(const QIcon &icon)
{
    if (icon.isNull())
        return QColor();
    return icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
}

inline void PrintTo(const QColor &colour, std::ostream *os)
{
    *os << (colour.isValid() ? colour.name().toStdString() : std::string("(no image)"));
}

inline QColor stockColour(TIDI_Icons icon)
{
    return QColor(10, 20, 100 + 20 * static_cast<int>(icon));
}

struct RecordedCall
{
    enum Kind { Notify, ShowWindow, LoadIcon, RegisterHotKey, UnregisterHotKey, DefWindowProc, DeallocateHWnd };
    Kind kind;
    std::uint32_t message = 0; // Notify: the command; DefWindowProc: the message
    TNotifyIconData data;      // Notify: a copy of the record
    int command = 0;           // ShowWindow
    TIDI_Icons icon = idiWINLOGO;
    TWindowHandle wnd = 0;
    int id = 0;
    unsigned modifiers = 0;
    unsigned key = 0;
};

class RecordingPlatform : public TrayPlatform
{
public:
    bool version5 = true;
    bool acceptNotify = true;
    // Whether a notification area is there: without one an add is refused.
    bool host = true;
    bool refuseHotKeys = false;
    QPoint cursor{140, 90};
    qintptr defaultResult = 42;

    std::vector<RecordedCall> calls;
    // Hot keys registered now: (window, id) -> (modifiers, key).
    std::map<std::pair<TWindowHandle, int>, std::pair<unsigned, unsigned>> hotKeys;
    std::map<TWindowHandle, TWndMethod> windows;
    // Icons in the notification area now: (window, id).
    std::set<std::pair<TWindowHandle, std::uint32_t>> shownIcons;
    TWindowHandle nextWindow = 0x100;

    TWindowHandle allocateHWnd(TWndMethod method) override
    {
        const TWindowHandle wnd = nextWindow++;
        windows.emplace(wnd, std::move(method));
        return wnd;
    }
    void deallocateHWnd(TWindowHandle wnd) override
    {
        windows.erase(wnd);
        calls.push_back({RecordedCall::DeallocateHWnd, 0, {}, 0, idiWINLOGO, wnd});
    }
    qintptr defWindowProc(TWindowHandle wnd, std::uint32_t msg, quintptr, qintptr) override
    {
        calls.push_back({RecordedCall::DefWindowProc, msg, {}, 0, idiWINLOGO, wnd});
        return defaultResult;
    }
    bool shellNotifyIcon(std::uint32_t message, const TNotifyIconData &data) override
    {
        calls.push_back({RecordedCall::Notify, message, data});
        const std::pair<TWindowHandle, std::uint32_t> key{data.hWnd, data.uID};
        if (message == trayapi::NimAdd) {
            if (!acceptNotify || !host || shownIcons.count(key) != 0)
                return false;
            shownIcons.insert(key);
            return true;
        }
        if (message == trayapi::NimDelete)
            return shownIcons.erase(key) != 0 && acceptNotify;
        return acceptNotify;
    }
    bool shellIsVersion5() override { return version5; }
    bool iconShown(TWindowHandle wnd, std::uint32_t id) override { return host && shownIcons.count({wnd, id}) != 0; }
    // The notification area goes away, taking every icon with it, or a new
    // one comes; the component's window is told, as the platform tells it.
    void hostLeaves()
    {
        host = false;
        shownIcons.clear();
        send(trayapi::WmTaskbarGone, 0, 0);
    }
    void hostArrives()
    {
        host = true;
        send(trayapi::WmTaskbarCreated, 0, 0);
    }
    void showAppWindow(int cmdShow) override { calls.push_back({RecordedCall::ShowWindow, 0, {}, cmdShow}); }
    QIcon loadStockIcon(TIDI_Icons icon) override
    {
        calls.push_back({RecordedCall::LoadIcon, 0, {}, 0, icon});
        return solidIcon(stockColour(icon));
    }
    QPoint cursorPos() override { return cursor; }
    bool registerHotKey(TWindowHandle wnd, int id, unsigned modifiers, unsigned virtualKey) override
    {
        calls.push_back({RecordedCall::RegisterHotKey, 0, {}, 0, idiWINLOGO, wnd, id, modifiers, virtualKey});
        if (refuseHotKeys || hotKeys.count({wnd, id}) != 0)
            return false;
        hotKeys[{wnd, id}] = {modifiers, virtualKey};
        return true;
    }
    bool unregisterHotKey(TWindowHandle wnd, int id) override
    {
        calls.push_back({RecordedCall::UnregisterHotKey, 0, {}, 0, idiWINLOGO, wnd, id});
        return hotKeys.erase({wnd, id}) != 0;
    }

    // The component's message window (the one window allocated).
    TWindowHandle window() const { return windows.empty() ? 0 : windows.begin()->first; }

    // Sends a message to the component's window; returns its result.
    qintptr send(std::uint32_t msg, quintptr wParam, qintptr lParam)
    {
        TMessage message{msg, wParam, lParam, 0};
        windows.begin()->second(message);
        return message.Result;
    }
    qintptr trayMouse(std::uint32_t mouseMessage) { return send(trayapi::WmTrayCallback, 0, mouseMessage); }

    std::vector<RecordedCall> since(std::size_t mark) const
    {
        return {calls.begin() + static_cast<std::ptrdiff_t>(mark), calls.end()};
    }
    std::vector<RecordedCall> notifies(std::size_t mark = 0) const
    {
        std::vector<RecordedCall> result;
        for (const RecordedCall &call : since(mark))
            if (call.kind == RecordedCall::Notify)
                result.push_back(call);
        return result;
    }
    std::vector<int> showWindowCommands(std::size_t mark = 0) const
    {
        std::vector<int> result;
        for (const RecordedCall &call : since(mark))
            if (call.kind == RecordedCall::ShowWindow)
                result.push_back(call.command);
        return result;
    }
};
