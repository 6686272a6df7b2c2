// The preview window's frame on the offscreen platform. The page itself needs
// the real web engine and is tested in tests/preview/engine.
#include "preview/tform3.h"
#include "preview/webbrowser.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Whether the web engine library is mapped into this process.
bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngineCore");
}

class PreviewWindow : public ::testing::Test
{
protected:
    std::unique_ptr<TForm3> form = std::make_unique<TForm3>();
};

TEST_F(PreviewWindow, IsAHiddenSizeableWindowCaptionedForThePreview)
{
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->objectName(), QStringLiteral("Form3"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("網頁預覽"));
    EXPECT_EQ(form->size(), QSize(536, 341));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->font().pixelSize(), 13);
}

TEST_F(PreviewWindow, BrowserControlFillsTheClientAreaAtAnySize)
{
    ASSERT_NE(form->WB, nullptr);
    EXPECT_EQ(form->WB->objectName(), QStringLiteral("WB"));
    EXPECT_EQ(form->WB->parentWidget(), form.get());
    form->showAndRaise();
    for (const QSize size : {QSize(536, 341), QSize(800, 500), QSize(200, 120)}) {
        form->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(form->WB->geometry(), form->rect()) << size.width() << "x" << size.height();
    }
}

TEST_F(PreviewWindow, FirstShowCentresTheFramedWindowOnTheDesktop)
{
    form->showAndRaise();
    EXPECT_TRUE(form->isVisible());
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // The framed window, centred (the frame is the window system's own, known
    // once the window is on screen).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (form->frameGeometry().center() - desktop.center()).manhattanLength() <= 1; }, 2000))
        << "frame centre off by " << (form->frameGeometry().center() - desktop.center()).x() << ","
        << (form->frameGeometry().center() - desktop.center()).y();
}

TEST_F(PreviewWindow, StaysWhereTheUserLeftItWhenShownAgain)
{
    form->showAndRaise();
    form->move(37, 52);
    form->hide();
    form->showAndRaise();
    EXPECT_EQ(form->pos(), QPoint(37, 52));
}

TEST_F(PreviewWindow, ClosingOnlyHidesItAndNeverQuits)
{
    QPointer<TForm3> watched = form.get();
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    form->showAndRaise();
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_FALSE(watched.isNull());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(lastClosed.count(), 0);
    form->showAndRaise();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PreviewWindow, ShowingItRestoresAMinimisedWindow)
{
    form->showAndRaise();
    form->showMinimized();
    form->showAndRaise();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
}

// The program must start without the web engine: the preview library does
// not link it, and neither the window nor its browser control loads it until
// a page is shown.
TEST_F(PreviewWindow, ExistsWithoutLoadingTheWebEngine)
{
    form->showAndRaise();
    QApplication::processEvents();
    EXPECT_FALSE(webEngineLoaded());
}

} // namespace
