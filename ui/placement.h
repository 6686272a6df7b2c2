// Placing a top-level window centred on the desktop, frame included.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

class QWidget;

// The frame a window manager puts round a top-level window is known only
// once it has framed one: a window about to be shown for the first time
// borrows the frame of one already on screen (the main window), and is put
// right once its own frame is known.
QMargins borrowedFrame();

// Where the frame's top-left corner goes for the framed window to sit in the
// middle of the desktop.
QPoint centredFrameCorner(const QSize &client, const QMargins &frame);

// Centres a window, frame included, on its first show: place() before it is
// shown, with a borrowed frame; correctOnceFramed() after, which waits
// briefly (without blocking) for the window's own frame and moves it if its
// frame is not centred then. Owned by the window it places.
class DesktopCentring
{
public:
    explicit DesktopCentring(QWidget &window) : m_window(window) {}

    void place();
    void correctOnceFramed();

private:
    void correct(int attempt);

    QWidget &m_window;
};
