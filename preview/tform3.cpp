#include "preview/tform3.h"

#include "preview/webbrowser.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Client area 536 x 341; with its frame the window measures 544 x 375.
constexpr QSize kClientSize(536, 341);
constexpr QSize kOuterSize(544, 375);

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
    // Centred on the desktop the first time; afterwards the window stays
    // where the user puts it.
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->geometry();
            move(desktop.x() + (desktop.width() - kOuterSize.width()) / 2,
                 desktop.y() + (desktop.height() - kOuterSize.height()) / 2);
        }
    }
    QWidget::showEvent(event);
}
