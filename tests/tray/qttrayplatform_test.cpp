// The Qt tray platform: the application's window over real top-level widgets,
// the click translation, the stock icons and key table, the minimise watch,
// and (where the desktop has a notification area and X11 keys) the real
// QSystemTrayIcon and hot-key grab driven through the component.
#include "tray/applicationevents.h"
#include "tray/globalhotkey.h"
#include "tray/imagelist.h"
#include "tray/qttrayplatform.h"
#include "tray/qxtrayicon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace trayapi;

namespace {

// Under the X11 test run every desktop test must run: a missing piece fails it.
#define SKIP_UNLESS_DESKTOP_REQUIRED(reason)                                                                \
    do {                                                                                                   \
        if (qEnvironmentVariableIsSet("PLUMORA_TRAY_REQUIRE_DESKTOP"))                                    \
            FAIL() << reason;                                                                              \
        GTEST_SKIP() << reason;                                                                            \
    } while (false)

// Runs the event loop until condition holds (true) or five seconds pass.
bool eventually(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 5000);
}

struct Activation
{
    QSystemTrayIcon::ActivationReason reason;
    qint64 atMs;
};

// One sequence of activations fed to a single translator, with the messages expected from the
// whole sequence in their order.
struct ClickCase
{
    const char *intent;
    std::vector<Activation> activations;
    std::vector<std::uint32_t> messages;
};

TEST(TrayClickTranslator, DoubleClickComesOutAsTwoReleasesAndOneDoubleClickWhateverTheBackendReported)
{
    using R = QSystemTrayIcon::ActivationReason;
    // A double click has to come out as two releases and one double click, with whatever the
    // backend left out filled in. With an interval of 400 ms, a Trigger at 1000 counts as the
    // first click of a DoubleClick at 1200, which then adds the double click and one release. A
    // Trigger at 1000 is too old for a DoubleClick at 9000, so that one brings all three messages
    // itself.
    const ClickCase cases[] = {
        {"single click", {{R::Trigger, 1000}}, {WmLButtonUp}},
        {"a Trigger for each press, then the double click",
         {{R::Trigger, 1000}, {R::Trigger, 1200}, {R::DoubleClick, 1200}},
         {WmLButtonUp, WmLButtonUp, WmLButtonDblClk}},
        {"a Trigger for the first click only",
         {{R::Trigger, 1000}, {R::DoubleClick, 1200}},
         {WmLButtonUp, WmLButtonDblClk, WmLButtonUp}},
        {"the double click alone", {{R::DoubleClick, 1000}}, {WmLButtonUp, WmLButtonDblClk, WmLButtonUp}},
        {"an old click is not part of the double click",
         {{R::Trigger, 1000}, {R::DoubleClick, 9000}},
         {WmLButtonUp, WmLButtonUp, WmLButtonDblClk, WmLButtonUp}},
        {"a double click does not count towards the next",
         {{R::Trigger, 1000}, {R::Trigger, 1100}, {R::DoubleClick, 1100}, {R::DoubleClick, 1200}},
         {WmLButtonUp, WmLButtonUp, WmLButtonDblClk, WmLButtonUp, WmLButtonDblClk, WmLButtonUp}},
        {"right and middle buttons", {{R::Context, 0}, {R::MiddleClick, 0}}, {WmRButtonUp, WmMButtonUp}},
        {"unknown", {{R::Unknown, 0}}, {}},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.intent);
        // A translator remembers earlier clicks, so a case starts with a new one; sharing it would
        // let one case's last Trigger count in the next.
        TrayClickTranslator translator;
        std::vector<std::uint32_t> messages;
        for (const Activation &a : c.activations)
            for (std::uint32_t m : translator.translate(a.reason, a.atMs, 400))
                messages.push_back(m);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(GlobalHotKey, VirtualKeysMapToKeysyms)
{
    // Letters give the keysym of the lower-case letter ('A', 0x41, becomes 0x61) and digits stay
    // as they are. The function keys run in parallel: 0x74 is 4 above 0x70, and 0xFFC2 is 4 above
    // 0xFFBE. A result of 0 means that the key has no keysym here.
    const std::pair<unsigned, quint32> keys[] = {
        {'A', 0x61}, {'K', 0x6B}, {'Z', 0x7A}, {'0', 0x30}, {'9', 0x39}, {0x70, 0xFFBE}, // F1
        {0x74, 0xFFC2},                                                                  // F5
        {0x87, 0xFFD5},                                                                  // F24
        {0x60, 0xFFB0},                                                                  // keypad 0
        {0x20, 0x20},   {0x2E, 0xFFFF}, {0xBC, 0x2C}, {0x07, 0}, {0xFF, 0},
    };
    for (const auto &[vk, keysym] : keys)
        EXPECT_EQ(GlobalHotKey::keysymForVirtualKey(vk), keysym) << "virtual key 0x" << std::hex << vk;
}

TEST(QtTrayPlatform, EveryStockIconHasAnImage)
{
    QtTrayPlatform platform;
    for (TIDI_Icons icon : {idiAPPLICATION, idiASTERISK, idiEXCLAMATION, idiHAND, idiQUESTION, idiWINLOGO})
        EXPECT_FALSE(platform.loadStockIcon(icon).isNull()) << icon;
}

TEST(QtTrayPlatform, HotKeysAreRefusedWithoutSystemWideKeys)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "X11 has system-wide keys";
    QtTrayPlatform platform;
    const TWindowHandle wnd = platform.allocateHWnd([](TMessage &) {});
    // Both calls have to report failure: the key cannot be taken on this platform, so there is
    // nothing registered under id 0 to give back either.
    EXPECT_FALSE(platform.registerHotKey(wnd, 0, ModControl, 'K'));
    EXPECT_FALSE(platform.unregisterHotKey(wnd, 0));
}

// The main window is static state of ApplicationEvents, while the widgets are locals that are gone
// when a test body ends. Clearing it in TearDown() keeps the next test from meeting a pointer to a
// destroyed window.
class AppWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { ApplicationEvents::setMainWindow(nullptr); }

    QtTrayPlatform platform;
};

TEST_F(AppWindowTest, HideShowAndRestoreWorkOnTheApplicationsTopLevelWindows)
{
    QWidget main;
    QWidget other;
    // Not shown at any point, so showing the application again must leave it hidden: SwShow brings
    // back the windows that SwHide took away, not all there are.
    QWidget hiddenBefore;
    QWidget bypass(nullptr, Qt::Window | Qt::BypassWindowManagerHint);
    main.show();
    other.show();
    bypass.show();
    // Minimised before the hide so that the check after SwShow has something to prove: showing
    // must also bring the main window out of the minimised state.
    main.setWindowState(Qt::WindowMinimized);
    ApplicationEvents::setMainWindow(&main);

    platform.showAppWindow(SwHide);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(bypass.isVisible()) << "windows outside the window manager's care stay";

    platform.showAppWindow(SwShow);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(hiddenBefore.isVisible()) << "only what was hidden comes back";
    EXPECT_FALSE(main.isMinimized());
    // Minimised once more, this time without a hide before it, so that SwRestore is tested on a
    // window that is still visible.
    main.setWindowState(Qt::WindowMinimized);

    platform.showAppWindow(SwRestore);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isVisible());

    // A second show brings back nothing the first one already did.
    other.hide();
    platform.showAppWindow(SwShow);
    EXPECT_FALSE(other.isVisible());
}

// No main window is set here, and the fixture has cleared the one from any test before, so the
// restore has no single window to pick.
TEST_F(AppWindowTest, RestoreWithoutAKnownMainWindowRestoresEveryMinimisedWindow)
{
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    first.setWindowState(Qt::WindowMinimized);
    second.setWindowState(Qt::WindowMinimized);
    platform.showAppWindow(SwRestore);
    EXPECT_FALSE(first.isMinimized());
    EXPECT_FALSE(second.isMinimized());
}

TEST_F(AppWindowTest, MinimisingTheMainWindowRaisesTheApplicationsMinimiseEvent)
{
    std::vector<QObject *> senders;
    // The handler notes the sender as well as the call, because the event has to come from the
    // application object and not from the window that was minimised.
    ApplicationEvents::setOnMinimize([&](QObject *s) { senders.push_back(s); });
    QWidget main;
    main.show();
    ApplicationEvents::setMainWindow(&main);

    main.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(senders.empty()) << "raised once the minimise has been processed";
    ASSERT_TRUE(eventually([&] { return senders.size() == std::size_t(1); }));
    EXPECT_EQ(senders[0], qApp);

    // The window is minimised already, so adding the maximised state is no new minimise, and going
    // back to the normal state is none either. The count has to stay at 1 through both changes.
    main.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    main.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(senders.size(), 1u) << "only the change into the minimised state counts";

    // Hidden before the event loop came round: not the application minimising.
    main.setWindowState(Qt::WindowMinimized);
    // The window was back in the normal state, so the line above is a real change into the
    // minimised state. The hide comes before any event processing, and this alone has to keep the
    // count at 1.
    main.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(senders.size(), 1u);
    // The handler holds a reference to the local `senders`, so it must not stay set after the test
    // has returned.
    ApplicationEvents::setOnMinimize(nullptr);
}

// A desktop without a notification area: the component goes on quietly.
TEST(QtTrayPlatform, ComponentOnItsOwnPlatformStaysQuietWithoutANotificationArea)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    auto tray = std::make_unique<TQXTrayIcon>();
    tray->setShowHint(true);
    tray->setHint(QStringLiteral("Plumora 3.0"));
    tray->setAnimate(true);
    tray->setShortCut(scCtrl | 'K');
    tray->setActive(true);
    EXPECT_FALSE(tray->ShowBalloon(QStringLiteral("歡迎使用"), QStringLiteral("Plumora 3.0"), 3000));
    // Fires the component's child timer by hand instead of waiting for its interval, so that a
    // tick runs while there is neither an icon in a notification area nor an image list.
    QMetaObject::invokeMethod(tray->findChild<QTimer *>(), "timeout");
    // Destroyed while still active, with its hint, animation and shortcut set, so the component's
    // teardown without a notification area is part of the test.
    tray.reset();
}

// The real notification area: only where the desktop has one (for example
// under X11 with a tray running); the offscreen platform has none.
TEST(QtTrayPlatformDesktop, IconCarriesTheRecordAndReportsClicks)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        SKIP_UNLESS_DESKTOP_REQUIRED("no notification area on " << QGuiApplication::platformName().toStdString());

    // The component works through this platform, so the platform is declared first and is
    // destroyed after it.
    QtTrayPlatform p;
    TQXTrayIcon tray(nullptr, p);
    TImageList images;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(QIcon(red));
    tray.setImageList(&images);
    tray.setImageIndex(0);
    tray.setHint(QStringLiteral("Plumora 3.0 中文"));
    tray.setShowHint(true);
    tray.setActive(true);

    QSystemTrayIcon *icon = p.trayIcon(1, 0); // the component's window is the platform's first
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Plumora 3.0 中文"));
    EXPECT_FALSE(icon->icon().isNull());

    int clicks = 0, doubleClicks = 0, rightClicks = 0;
    tray.OnClick = [&](QObject *) { ++clicks; };
    tray.OnDblClick = [&](QObject *) { ++doubleClicks; };
    tray.OnRightClick = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++rightClicks; };

    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // Placed once the notification area has embedded it.
    eventually([&] { return icon->geometry().topLeft() != QPoint(0, 0); });
    // The result of the wait is not checked: where the icon stays at the origin, the test goes on
    // after five seconds, and the conditions below choose how the clicks are made.
    const QRect area = icon->geometry();
    const bool realMouse = QGuiApplication::platformName() == QLatin1String("xcb") && !xdotool.isEmpty()
                           && area.isValid();
    // The required run may not fall back on activations emitted by hand; without a real mouse and
    // a placed icon it fails here.
    if (qEnvironmentVariableIsSet("PLUMORA_TRAY_REQUIRE_DESKTOP")) {
        ASSERT_TRUE(realMouse) << "needs X11, xdotool and a placed icon";
    }
    if (!realMouse) {
        // Only the toolkit's activations tell of clicks here.
        emit icon->activated(QSystemTrayIcon::Trigger);
        emit icon->activated(QSystemTrayIcon::Context);
        // Checked before the event loop runs again: a handler called straight from the signal
        // would already have counted. The two waits that follow run the loop and let both clicks
        // through.
        EXPECT_EQ(clicks, 0) << "delivered from the event loop";
        EXPECT_TRUE(eventually([&] { return clicks == 1; }));
        EXPECT_TRUE(eventually([&] { return rightClicks == 1; }));
        // Two clicks in total, not three: the Trigger above is taken as the first click of this
        // double click, which then adds one release, as in the translator's case with activations
        // at 1000 and 1200.
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_TRUE(eventually([&] { return doubleClicks == 1; }));
        EXPECT_TRUE(eventually([&] { return clicks == 2; }));
    } else {
        // Real presses and releases of the X server's mouse on the icon.
        const auto mouse = [&](const QStringList &args) { QProcess::execute(xdotool, args); };
        // Waits a fixed time with the event loop running, for checks that something did not
        // happen: an unwanted event needs time to arrive before its absence means anything.
        const auto settle = [] { QTest::qWait(300); };
        const QString x = QString::number(area.center().x()), y = QString::number(area.center().y());
        mouse({QStringLiteral("mousemove"), x, y});
        QTest::qWait(100);

        // The count is a reference to the counter that the handler raises, so the loop below sees
        // it change; a copy would stay at 0.
        struct Press
        {
            const char *intent;
            const char *button;
            int &count;
        };
        const Press presses[] = {{"left button", "1", clicks}, {"right button", "3", rightClicks}};
        // Within this loop p is the press and hides the platform of the same name, which is used
        // again further down.
        for (const Press &p : presses) {
            SCOPED_TRACE(p.intent);
            mouse({QStringLiteral("mousedown"), QLatin1String(p.button)});
            settle();
            EXPECT_EQ(p.count, 0) << "nothing while the button is held";
            mouse({QStringLiteral("mouseup"), QLatin1String(p.button)});
            EXPECT_TRUE(eventually([&] { return p.count == 1; }));
            // Lets the double-click interval run out, so that this click cannot pair up with the
            // next press and turn into a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
        }

        // A press dragged away from the icon is no click.
        mouse({QStringLiteral("mousedown"), QStringLiteral("1")});
        // The pointer leaves the icon while the button is still down, so the release lands 200
        // pixels away in both directions. The click count has to stay at the 1 from the left
        // button above.
        mouse({QStringLiteral("mousemove"), QString::number(area.center().x() + 200),
               QString::number(area.center().y() + 200)});
        mouse({QStringLiteral("mouseup"), QStringLiteral("1")});
        settle();
        EXPECT_EQ(clicks, 1);
        mouse({QStringLiteral("mousemove"), x, y});
        // The abandoned press might still count as the first half of a double click, so the
        // interval has to pass before the real one is made.
        QTest::qWait(QApplication::doubleClickInterval() + 100);

        mouse({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
               QStringLiteral("80"), QStringLiteral("1")});
        // Clicks go from 1 to 3, one for each release, along with one double click. The presses
        // are 80 ms apart. The checks after the further wait catch a surplus event that would
        // arrive late.
        EXPECT_TRUE(eventually([&] { return doubleClicks == 1 && clicks == 3; }));
        settle();
        EXPECT_EQ(clicks, 3) << "both releases of the double click are clicks";
        EXPECT_EQ(doubleClicks, 1);
        EXPECT_EQ(rightClicks, 1);

        // The toolkit's activation comes with the press: it is not the click.
        emit icon->activated(QSystemTrayIcon::Trigger);
        // No mouse button was released for this Trigger, so the count stays at 3. In the other
        // branch the same signal does count, because there it is the sole news of a click.
        settle();
        EXPECT_EQ(clicks, 3);
    }

    // The return value has to agree with what the desktop can do: true where it supports messages,
    // false where it does not.
    EXPECT_EQ(tray.ShowBalloon(QStringLiteral("歡迎使用"), QStringLiteral("Plumora 3.0"), 3000),
              QSystemTrayIcon::supportsMessages());

    // The QPointer turns null when the icon object is destroyed, which may happen later from the
    // event loop, hence the wait. After setActive(false), the plain pointer `icon` must not be
    // used any more.
    QPointer<QSystemTrayIcon> gone = icon;
    tray.setActive(false);
    EXPECT_TRUE(eventually([&] { return gone.isNull(); }));
}

// The hiding mode end to end: minimising the main window takes it off the
// screen and the taskbar, a click on the icon brings it back.
TEST(QtTrayPlatformDesktop, MinimisedApplicationWaitsInTheTrayUntilTheIconIsClicked)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        SKIP_UNLESS_DESKTOP_REQUIRED("no notification area on " << QGuiApplication::platformName().toStdString());
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        SKIP_UNLESS_DESKTOP_REQUIRED("minimising through the window manager needs X11 and xdotool");

    QWidget main;
    main.resize(300, 200);
    main.show();
    // The window manager can only minimise a window that is on the screen, so the test waits for
    // this before it sends the request.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ApplicationEvents::setMainWindow(&main);
    QtTrayPlatform p;
    TQXTrayIcon tray(nullptr, p);
    tray.setHideAppOnMinimize(true);
    tray.setShowOnClick(true);
    tray.setActive(true);
    QSystemTrayIcon *icon = p.trayIcon(1, 0);
    ASSERT_NE(icon, nullptr);

    // Minimised by the window manager, as the user's minimise button does it.
    const auto minimiseByWindowManager = [&] {
        QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                          {QStringLiteral("windowminimize"), QString::number(main.winId())});
    };
    minimiseByWindowManager();
    // Qt still reports a minimised window as visible, so isVisible() turning false shows that the
    // application was hidden and not merely minimised.
    EXPECT_TRUE(eventually([&] { return !main.isVisible(); }));

    // A click on the icon, as the user makes it.
    eventually([&] { return icon->geometry().topLeft() != QPoint(0, 0); });
    // Read after the wait above, since the icon has its real place on the screen only once it has
    // been embedded.
    const QPoint at = icon->geometry().center();
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                      {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(eventually([&] { return main.isVisible() && !main.isMinimized(); }));

    // With the mode off, minimising leaves the window where it is.
    QTest::qWait(300);
    // Looks again after a pause, so that a window that comes back and is then hidden or minimised
    // again by a late event is noticed.
    EXPECT_TRUE(main.isVisible() && !main.isMinimized()) << "stays back";
    tray.setHideAppOnMinimize(false);
    minimiseByWindowManager();
    EXPECT_TRUE(eventually([&] { return main.isMinimized(); }));
    QTest::qWait(300);
    // Minimised yet still visible to Qt is the ordinary state of a window on the taskbar; with the
    // hiding mode on, this would be false.
    EXPECT_TRUE(main.isVisible());
    // This test has no fixture to clear the main window, and `main` is a local about to be
    // destroyed.
    ApplicationEvents::setMainWindow(nullptr);
}

// A notification area that comes and goes, on an X server that starts
// without one: trayer is started and ended here.
class TrayHostDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            SKIP_UNLESS_DESKTOP_REQUIRED("needs X11, trayer and xdotool");
        // The test begins with the case where there is no notification area, so one that is
        // already running would spoil its first part.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            SKIP_UNLESS_DESKTOP_REQUIRED("a notification area is there already");
    }
    void TearDown() override
    {
        // Ends a trayer that is still running when a test stops early at an ASSERT; left alone,
        // its notification area would be there for the tests that follow.
        stopHost();
        ApplicationEvents::setMainWindow(nullptr);
        ApplicationEvents::setOnMinimize(nullptr);
    }

    bool startHost()
    {
        host = std::make_unique<QProcess>();
        host->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                               QStringLiteral("right"), QStringLiteral("--widthtype"),
                                               QStringLiteral("request"), QStringLiteral("--height"),
                                               QStringLiteral("24")});
        // True means that the process is running, not that its notification area is ready, so the
        // callers go on to wait for the icon itself.
        return host->waitForStarted();
    }
    void stopHost()
    {
        // TearDown() also runs after SetUp() has skipped or failed, when no host was started, and
        // after a test that has stopped its host already.
        if (!host)
            return;
        host->kill();
        // Waits for the process to end before the object is dropped, so the notification area's
        // program is gone when this returns.
        host->waitForFinished();
        host.reset();
    }
    void minimiseByWindowManager(QWidget &w)
    {
        QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                          {QStringLiteral("windowminimize"), QString::number(w.winId())});
    }

    std::unique_ptr<QProcess> host;
};

TEST_F(TrayHostDesktop, TheApplicationHidesOnlyWhileANotificationAreaHoldsItsIcon)
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ApplicationEvents::setMainWindow(&main);
    QtTrayPlatform p;
    TQXTrayIcon tray(nullptr, p);
    tray.setHideAppOnMinimize(true);
    tray.setShowOnClick(true);
    tray.setActive(true);
    EXPECT_EQ(p.trayIcon(1, 0), nullptr) << "no notification area takes it";

    // No notification area: an ordinary minimised window.
    minimiseByWindowManager(main);
    ASSERT_TRUE(eventually([&] { return main.isMinimized(); }));
    // Gives an unwanted hide half a second to happen; checking at once would pass even if the hide
    // were still on its way.
    QTest::qWait(500);
    EXPECT_TRUE(main.isVisible()) << "still on the taskbar";
    main.showNormal();
    ASSERT_TRUE(eventually([&] { return !main.isMinimized(); }));

    // One appears: the icon goes into it, and minimising hides the application.
    ASSERT_TRUE(startHost());
    // The component is not activated again: its earlier setActive(true) has to be enough for the
    // icon to appear once there is a place for it. trayIcon() gives null until then, so the
    // pointer is tested before it is used.
    ASSERT_TRUE(eventually([&] { return p.trayIcon(1, 0) && p.trayIcon(1, 0)->isVisible(); }));
    QTest::qWait(300);
    minimiseByWindowManager(main);
    ASSERT_TRUE(eventually([&] { return !main.isVisible(); }));

    // It goes away while the application is hidden: the application comes back.
    stopHost();
    // With the notification area gone there is no icon left to click, so the window has to come
    // back without any action of the user, and not minimised.
    EXPECT_TRUE(eventually([&] { return main.isVisible() && !main.isMinimized(); }));
    EXPECT_EQ(p.trayIcon(1, 0), nullptr);

    // And the next one takes the icon again.
    ASSERT_TRUE(startHost());
    EXPECT_TRUE(eventually([&] { return p.trayIcon(1, 0) && p.trayIcon(1, 0)->isVisible(); }));
}

// A system-wide hot key pressed by another program reaches OnShortCut. Needs
// X11 and xdotool.
TEST(QtTrayPlatformDesktop, HotKeyPressedAnywhereRaisesOnShortCut)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        SKIP_UNLESS_DESKTOP_REQUIRED("system-wide keys are tested under X11");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        SKIP_UNLESS_DESKTOP_REQUIRED("no xdotool");

    QtTrayPlatform platform;
    TQXTrayIcon tray(nullptr, platform);
    int presses = 0;
    tray.OnShortCut = [&](QObject *) { ++presses; };
    // The key press comes from another process, and execute() returns when xdotool has ended. The
    // hot key reaches the handler through the event loop, so the checks wait for it.
    const auto press = [&](const char *keys) {
        QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(keys)});
    };

    tray.setShortCut(scCtrl | scAlt | 'K');
    press("ctrl+alt+k");
    EXPECT_TRUE(eventually([&] { return presses == 1; }));

    tray.setShortCut(scShift | 0x74); // Shift+F5
    // The old combination is pressed first on purpose. If it still counted, it would make the
    // second press and Shift+F5 the third, which the check after the pause finds out.
    press("ctrl+alt+k");
    press("shift+F5");
    EXPECT_TRUE(eventually([&] { return presses == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(presses, 2) << "the combination given up no longer counts";

    // A shortcut of 0 gives up the combination and sets no new one, so the same keys that counted
    // a moment ago must leave the count at 2.
    tray.setShortCut(0);
    press("shift+F5");
    QTest::qWait(300);
    EXPECT_EQ(presses, 2);
}

} // namespace
