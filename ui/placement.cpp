#include "ui/placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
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
    const QSize outer = client.grownBy(frame);
    return desktop.topLeft() + QPoint((desktop.width() - outer.width()) / 2, (desktop.height() - outer.height()) / 2);
}
