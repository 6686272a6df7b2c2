/*
 * Centres a window in two passes: place() works out a position with a frame borrowed from another
 * window, then correct(), run from timers, retries until the window reports its own frame and
 * moves it only if its corner is off.
 */
#include "ui/placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

QMargins borrowedFrame()
{
    for (const QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && (w->type() == Qt::Window || w->type() == Qt::Dialog) && !w->frameMargins().isNull())
            return w->frameMargins();
    return {};
}

QPoint centredFrameCorner(const QSize &client, const QMargins &frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect desktop = screen->geometry();
    // On a 1920x1080 screen at (0, 0), a 400x300 client with a frame of 8 left, right and below
    // and 30 above is 416x338 outside, so the corner is (752, 371).
    const QSize outer = client.grownBy(frame);
    return desktop.topLeft() + QPoint((desktop.width() - outer.width()) / 2, (desktop.height() - outer.height()) / 2);
}

void DesktopCentring::place()
{
    m_window.move(centredFrameCorner(m_window.size(), borrowedFrame()));
}

void DesktopCentring::correctOnceFramed()
{
    QTimer::singleShot(0, &m_window, [this] { correct(0); });
}

void DesktopCentring::correct(int attempt)
{
    const QWindow *window = m_window.windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    // After 50 retries of 20 ms, about a second, a null frame is accepted and the window is
    // centred by its client size alone.
    if (frame.isNull() && attempt < 50 && m_window.isVisible()) {
        QTimer::singleShot(20, &m_window, [this, attempt] { correct(attempt + 1); });
        return;
    }
    if (!m_window.isVisible())
        return;
    // Where the frame is, not where it was asked to be: a window that was
    // not framed yet may have been put there by its client area's corner.
    const QPoint corner = centredFrameCorner(m_window.size(), frame);
    if (m_window.frameGeometry().topLeft() != corner)
        m_window.move(corner);
}
