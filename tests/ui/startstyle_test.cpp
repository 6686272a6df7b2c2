// The application's style defers the menu bar's overflow arrow: a menu bar
// is made without loading the image format plugins, and the arrow, once a
// narrow window shows it, is the base style's own.
#include "ui/startstyle.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool imageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

// A window narrower than its menus, made under the application style
// `style`, with its menu bar drawn: the overflow button shows the arrow.
QImage narrowMenuBar(QStyle *style)
{
    QApplication::setStyle(style);
    QMainWindow window;
    QMenuBar *bar = window.menuBar();
    for (const char *title : {"檔案(&F)", "編輯(&E)", "格式(&O)", "說明(&H)", "工具(&T)", "視窗(&W)"})
        bar->addMenu(QString::fromUtf8(title));
    window.resize(90, 80);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton *arrow = bar->findChild<QToolButton *>();
    EXPECT_TRUE(arrow && arrow->isVisible()) << "the menus fit: no overflow arrow";
    return bar->grab().toImage();
}

} // namespace

TEST(StartStyle, AMenuBarIsMadeWithoutTheImagePlugins)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QApplication::setStyle(new StartStyle);
            if (imageFormatPluginLoaded())
                std::_Exit(2); // loaded before the menu bar: nothing to learn
            QMainWindow window;
            window.menuBar()->addMenu(QStringLiteral("File"));
            std::_Exit(imageFormatPluginLoaded() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StartStyle, TheOverflowArrowIsTheBaseStylesOwn)
{
    const QString before = QApplication::style()->name();
    auto *deferred = new StartStyle;
    deferred->setBaseStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage drawn = narrowMenuBar(deferred);
    const QImage own = narrowMenuBar(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setStyle(QStyleFactory::create(before));
    EXPECT_EQ(drawn, own);
}
