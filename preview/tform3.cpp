#include "preview/tform3.h"

#include "preview/webbrowser.h"
#include "ui/placement.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Client area 536 x 341; the frame is the window manager's.
constexpr QSize kClientSize(536, 341);

} // namespace

TForm3::TForm3(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("網頁預覽"));
    QFont font(QStringLiteral("新細明體"));
    font.setPixelSize(13);
    setFont(font);
    resize(kClientSize);
    // Closing the preview only hides it, and never ends the program: that is
    // the main window's part.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);

    WB = new WebBrowser(this);
    WB->setObjectName(QStringLiteral("WB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WB);
}

void TForm3::showAndRaise()
{
    show();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm3::showEvent(QShowEvent *event)
{
    // Centred, frame included, on the desktop the first time; afterwards the
    // window stays where the user puts it.
    const bool firstShow = !m_placed && !event->spontaneous();
    if (firstShow) {
        m_placed = true;
        m_centring.place();
    }
    QWidget::showEvent(event);
    if (firstShow)
        m_centring.correctOnceFramed();
}

bool TForm3::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
        if (const QWindow *window = windowHandle(); window && !window->frameMargins().isNull())
            m_frameCorner = frameGeometry().topLeft();
        break;
    case QEvent::WinIdChange:
        // The web engine's view makes the window anew when it moves in; the
        // new one is framed afresh and would land off the old one's place.
        if (m_placed && isVisible()) {
            if (const std::optional<QPoint> corner = m_frameCorner) {
                QTimer::singleShot(0, this, [this, corner] { keepFrameAt(*corner, 0); });
            } else {
                // Made anew before its first frame was known: centred afresh.
                m_centring.correctOnceFramed();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm3::keepFrameAt(QPoint corner, int attempt)
{
    const QWindow *window = windowHandle();
    if ((!window || window->frameMargins().isNull()) && attempt < 50 && isVisible()) {
        QTimer::singleShot(20, this, [this, corner, attempt] { keepFrameAt(corner, attempt + 1); });
        return;
    }
    if (isVisible() && frameGeometry().topLeft() != corner)
        move(corner);
}

