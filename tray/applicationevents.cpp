#include "tray/applicationevents.h"

#include "tray/trayplatform.h"

#include <QApplication>
#include <QList>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {

TNotifyEvent &minimizeHandler()
{
    static TNotifyEvent handler;
    return handler;
}

// Turns the main window's change into the minimised state into the
// application's minimise event. Queued, so that the handler (which may hide
// the window) runs after the window system has finished the minimise.
class MinimizeWatcher : public QObject
{
public:
    void watch(QWidget *window)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }
    QWidget *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange) {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // Raised only if the window is still minimised and on screen by then: a
            // window manager reports states late, and a window that the handler
            // has hidden is no longer the application being minimised.
            if (m_window->isMinimized() && !(change->oldState() & Qt::WindowMinimized))
                QMetaObject::invokeMethod(
                    qApp,
                    [window = m_window] {
                        if (window && window->isMinimized() && window->isVisible())
                            ApplicationEvents::minimize(qApp);
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

MinimizeWatcher &watcher()
{
    static MinimizeWatcher instance;
    return instance;
}

// The windows that the application's own window stands for: the ones with a
// taskbar presence. Popups, tooltips and windows the window manager never
// sees (the tray icon's own among them) are left alone.
bool belongsToAppWindow(const QWidget *w)
{
    if (!w->isWindow() || !w->isVisible())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SplashScreen:
        return false;
    default:
        return !(w->windowFlags() & Qt::BypassWindowManagerHint);
    }
}

// Application-wide, like the application's window itself: each window with
// where it stood.
struct HiddenWindow
{
    QPointer<QWidget> window;
    QPoint place; // inside its frame
};
QList<HiddenWindow> &windowsHiddenWithApp()
{
    static QList<HiddenWindow> windows;
    return windows;
}

} // namespace

TNotifyEvent ApplicationEvents::onMinimize()
{
    return minimizeHandler();
}

void ApplicationEvents::setOnMinimize(TNotifyEvent handler)
{
    minimizeHandler() = std::move(handler);
}

void ApplicationEvents::minimize(QObject *sender)
{
    // A copy: the handler may install another one while it runs.
    if (const TNotifyEvent handler = minimizeHandler())
        handler(sender);
}

void ApplicationEvents::setMainWindow(QWidget *window)
{
    watcher().watch(window);
}

QWidget *ApplicationEvents::mainWindow()
{
    return watcher().window();
}

void ApplicationEvents::showApplicationWindow(int cmdShow)
{
    QList<HiddenWindow> &hidden = windowsHiddenWithApp();
    switch (cmdShow) {
    case trayapi::SwHide:
        for (QWidget *w : QApplication::topLevelWidgets())
            if (belongsToAppWindow(w)) {
                hidden.append({w, w->geometry().topLeft()});
                w->hide();
            }
        break;
    case trayapi::SwShow:
        // Shown un-minimised: a window mapped as minimised would race the
        // restore that follows with the window manager, which may minimise it
        // again after the restore. And where the user left it. A window mapped anew is placed afresh by
        // the window manager unless it asks for its place, and the toolkit
        // hands a place on (and asks for it) only when it differs from the
        // one it knows, which is this one: it is given a step aside first.
        for (const HiddenWindow &h : std::as_const(hidden))
            if (QWidget *w = h.window) {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                if (QWindow *handle = w->windowHandle()) {
                    handle->setPosition(h.place + QPoint(0, 1));
                    handle->setPosition(h.place);
                }
                w->show();
            }
        hidden.clear();
        break;
    case trayapi::SwRestore: {
        QList<QWidget *> targets;
        if (QWidget *main = mainWindow())
            targets.append(main);
        else
            for (QWidget *w : QApplication::topLevelWidgets())
                if (belongsToAppWindow(w) && w->isMinimized())
                    targets.append(w);
        for (QWidget *w : targets) {
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        }
        break;
    }
    default:
        break;
    }
}
