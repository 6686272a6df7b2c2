// TQXTrayIcon against a recording platform: which records it hands to the
// notification area, when, and what it does with the messages that come back.
#include "recordingplatform.h"

#include "tray/applicationevents.h"
#include "tray/imagelist.h"
#include "tray/qxtrayicon.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace trayapi;

namespace {

// Drives one tray icon at a time against a platform that records calls, and checks which records,
// hot keys and window commands come out and how the component answers what goes in. A test builds
// the component with make(), takes mark() just before the step it examines, and then reads the
// calls made since that mark. Input goes the other way, through tick(), platform.trayMouse(),
// platform.send() and the arrival or departure of the notification area. Images are plain colours,
// so an icon in a record can be told by its colour. The minimise handler and the application's
// window icon belong to the whole process, so the fixture resets them around the tests.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
// Differs from both list colours, so a record shows whether the application icon or a list image
// was chosen.
const QColor kAppColour(200, 0, 200);

class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the tests count on red at index 0 and green at index 1, with 2 as the
        // first index past the list.
        images.Add(solidIcon(kRed));
        images.Add(solidIcon(kGreen));
        ApplicationEvents::setOnMinimize(nullptr);
    }
    void TearDown() override
    {
        // The component goes first because its destructor puts back the minimise handler it
        // replaced. Were the handler cleared before that, the destructor would install the test's
        // own handler again, whose captured locals are gone by now.
        tray.reset();
        ApplicationEvents::setOnMinimize(nullptr);
        // One test sets a coloured application icon, which would otherwise carry over into the
        // tests after it.
        QApplication::setWindowIcon(QIcon());
    }

    // Builds the new component before the assignment destroys the previous one, so for a moment
    // both exist. References from an earlier make() are dead afterwards, and the calls made by the
    // old component's destruction are recorded after those of the new one's construction. Take
    // mark() after make(), not before.
    TQXTrayIcon &make()
    {
        tray = std::make_unique<TQXTrayIcon>(nullptr, platform);
        return *tray;
    }
    // Finds the animation timer through Qt's parent and child tree, so the component must stay the
    // timer's parent for these tests to reach it.
    QTimer *timer() const { return tray->findChild<QTimer *>(); }
    // Fires the timeout signal by name, since QTimer keeps it from being emitted directly from
    // outside. The slots run before this returns, with no event loop and no waiting, and it works
    // on a stopped timer too.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(timer(), "timeout")); }
    // The count of calls so far is also the index of the next one, so it serves as the start for
    // since(), notifies() and showWindowCommands().
    std::size_t mark() const { return platform.calls.size(); }
    // Takes the newest call of whatever kind, so it means something only when that call was a
    // notification. It refers into the recorded calls and should be fetched anew after further
    // ones.
    const TNotifyIconData &lastRecord() const { return platform.calls.back().data; }

    // The colours the notification area was shown, one per add or modify since mark.
    std::vector<QColor> shownColours(std::size_t from) const
    {
        std::vector<QColor> colours;
        // A delete shows no image, though its record still carries earlier contents, so it is left
        // out. An add or modify that the platform refuses is recorded and counted like an accepted
        // one.
        for (const RecordedCall &call : platform.notifies(from))
            if (call.message != NimDelete)
                colours.push_back(colourOf(call.data.hIcon));
        return colours;
    }

    // The component works on this platform and may point at the image list, so it is declared
    // after both and is destroyed before them.
    RecordingPlatform platform;
    TImageList images;
    std::unique_ptr<TQXTrayIcon> tray;
};

TEST_F(TrayIconTest, ConstructionAddsNoIconAndSetsTheInitialValues)
{
    TQXTrayIcon &t = make();
    EXPECT_TRUE(platform.notifies().empty());
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(t.Animate());
    EXPECT_FALSE(t.HideAppOnMinimize());
    EXPECT_TRUE(t.Hint().isEmpty());
    EXPECT_EQ(t.ImageIndex(), -1);
    EXPECT_EQ(t.ImageList(), nullptr);
    EXPECT_EQ(t.Interval(), 1000);
    EXPECT_EQ(t.PopupMenu(), nullptr);
    EXPECT_EQ(t.ShortCut(), 0);
    EXPECT_FALSE(t.ShowAtDesignTime());
    EXPECT_FALSE(t.ShowHint());
    EXPECT_FALSE(t.ShowOnClick());
    EXPECT_FALSE(t.UseAppIcon());
    EXPECT_EQ(t.WinIcon(), idiWINLOGO);
    EXPECT_FALSE(t.OnClick || t.OnDblClick || t.OnRightClick || t.OnShortCut);
    ASSERT_NE(timer(), nullptr);
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 1000);
    // The stock icon is loaded during construction, and that is the one call recorded. Creating
    // the component's window leaves no entry in the list.
    ASSERT_EQ(platform.calls.size(), 1u);
    EXPECT_EQ(platform.calls[0].kind, RecordedCall::LoadIcon);
    EXPECT_EQ(platform.calls[0].icon, idiWINLOGO);
}

TEST_F(TrayIconTest, AnimationShowsImageZeroOnAddThenOneImagePerTick)
{
    TQXTrayIcon &t = make();
    t.setImageList(&images);
    // Animation runs on its own switch: the timer starts although the icon is not active and
    // nothing is shown yet.
    t.setAnimate(true);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_TRUE(platform.notifies().empty()) << "Animate itself refreshes nothing";

    t.setActive(true);
    tick();
    tick();
    tick();
    const auto notifies = platform.notifies();
    // One add and three modifies. The add uses image 0, so the ticks show 1, 0 and 1: with two
    // images the index wraps after the second.
    ASSERT_EQ(notifies.size(), 4u);
    EXPECT_EQ(notifies[0].message, NimAdd);
    for (std::size_t i = 1; i < notifies.size(); ++i)
        EXPECT_EQ(notifies[i].message, NimModify);
    EXPECT_EQ(shownColours(0), (std::vector<QColor>{kRed, kGreen, kRed, kGreen}));
}

TEST_F(TrayIconTest, EveryRefreshMovesTheAnimationOnAndStoppingKeepsTheLastImage)
{
    TQXTrayIcon &t = make();
    t.setImageList(&images);
    t.setAnimate(true);
    t.setActive(true);                // red
    t.setHint(QStringLiteral("tip")); // green: a Hint write is a refresh too
    tick();                           // red
    const std::size_t beforeStop = mark();
    t.setAnimate(false);
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(mark(), beforeStop) << "stopping the animation does not refresh the icon";
    EXPECT_EQ(shownColours(0), (std::vector<QColor>{kRed, kGreen, kRed}));

    // Turned on again, the animation starts over at image 0.
    t.setAnimate(true);
    // The last image shown was red, so an animation that merely went on would show green here. Red
    // proves that the index went back to 0.
    tick();
    EXPECT_EQ(shownColours(beforeStop), (std::vector<QColor>{kRed}));
}

struct ImageCase
{
    const char *intent;
    bool useAppIcon;
    bool animate;
    bool withList;
    // Read only when withList is set; it swaps the two-image list for one with no images.
    bool emptyList;
    int imageIndex;
    TIDI_Icons winIcon;
    QColor expected;
};

TEST_F(TrayIconTest, ImageChoiceFallsBackToTheStockIconOfWinIcon)
{
    // The cases fix an order of precedence: the application icon wins over the animation, the
    // animation over ImageIndex, and the stock icon of WinIcon fills in when the chosen source has
    // no image to give. Index 2 is tested because the list holds 0 and 1.
    const ImageCase cases[] = {
        {"animation without a list", false, true, false, false, -1, idiWINLOGO, stockColour(idiWINLOGO)},
        {"animation over an empty list", false, true, true, true, -1, idiHAND, stockColour(idiHAND)},
        {"no animation, index -1", false, false, true, false, -1, idiQUESTION, stockColour(idiQUESTION)},
        {"no animation, index past the list", false, false, true, false, 2, idiQUESTION, stockColour(idiQUESTION)},
        {"no animation, index without a list", false, false, false, false, 1, idiASTERISK, stockColour(idiASTERISK)},
        {"no animation, index in the list", false, false, true, false, 1, idiQUESTION, kGreen},
        {"application icon over the animation", true, true, true, false, -1, idiQUESTION, kAppColour},
        {"application icon over the index", true, false, true, false, 0, idiQUESTION, kAppColour},
    };
    TImageList empty;
    // Set for all cases, so those without UseAppIcon also show that an application icon is not
    // picked up merely because there is one.
    QApplication::setWindowIcon(solidIcon(kAppColour));
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.intent);
        TQXTrayIcon &t = make();
        t.setWinIcon(c.winIcon);
        t.setImageList(c.withList ? (c.emptyList ? &empty : &images) : nullptr);
        t.setImageIndex(c.imageIndex);
        t.setUseAppIcon(c.useAppIcon);
        t.setAnimate(c.animate);
        // Taken after the setters, so that a stock icon load and the removal of the previous
        // case's icon stay out of the count.
        const std::size_t from = mark();
        t.setActive(true);
        // In the cases without animation the timer is stopped, yet a timeout still refreshes the
        // icon. That gives three records in each case: the add and two modifies.
        tick();
        tick();
        // The same image on the add and on every refresh after it.
        EXPECT_EQ(shownColours(from), (std::vector<QColor>{c.expected, c.expected, c.expected}));
    }
}

struct TipCase
{
    const char *intent;
    bool version5;
    bool showHint;
    QString hint;
    std::uint32_t size;
    // The value 7 has the bit 4 that 3 lacks, and that bit goes out just when ShowHint is on. The
    // other two bits are set either way.
    std::uint32_t flags;
    QByteArray tip;
};

TEST_F(TrayIconTest, RecordCarriesTheTooltipCutToTheLayoutsLimitInBytes)
{
    // 100 double-byte characters: 200 bytes, so both cuts fall inside a character.
    const QString longHint = QString(100, QChar(0x4E2D));
    // The limit counts encoded bytes, not characters. 127 bytes keep 63 whole characters (126
    // bytes) and the first byte of the 64th; 63 bytes keep 31 whole characters (62 bytes) and the
    // first byte of the 32nd.
    const QByteArray longBytes = QByteArray("\xA4\xA4").repeated(100);
    const TipCase cases[] = {
        {"newer layout cuts at 127 bytes", true, true, longHint, 488, 7, longBytes.left(127)},
        {"older layout cuts at 63 bytes", false, true, longHint, 88, 7, longBytes.left(63)},
        {"short hint whole", true, true, QStringLiteral("Plumora 3.0"), 488, 7, "Plumora 3.0"},
        {"no tooltip without ShowHint", true, false, longHint, 488, 3, QByteArray()},
        {"no tooltip without ShowHint, older layout", false, false, longHint, 88, 3, QByteArray()},
    };
    for (const TipCase &c : cases) {
        SCOPED_TRACE(c.intent);
        // Set before make(), so the component meets this layout from its construction on.
        platform.version5 = c.version5;
        TQXTrayIcon &t = make();
        t.setHint(c.hint);
        t.setShowHint(c.showHint);
        t.setActive(true);
        const TNotifyIconData &data = lastRecord();
        EXPECT_EQ(platform.calls.back().message, NimAdd);
        EXPECT_EQ(data.cbSize, c.size);
        EXPECT_EQ(data.uFlags, c.flags);
        EXPECT_EQ(data.szTip, c.tip);
        // The window, the id 0 and the callback number must be the same for both layouts: they are
        // how the notification area identifies the icon and sends its messages back.
        EXPECT_EQ(data.hWnd, platform.window());
        EXPECT_NE(data.hWnd, 0u);
        EXPECT_EQ(data.uID, 0u);
        EXPECT_EQ(data.uCallbackMessage, 0x0809u);
        EXPECT_EQ(data.dwState, 0u);
        EXPECT_EQ(data.dwStateMask, 0u);
        EXPECT_EQ(colourOf(data.hIcon), stockColour(idiWINLOGO));
    }
}

TEST_F(TrayIconTest, BalloonGoesOutWithItsTextsCutAndIsNotRepeatedByTheNextRefresh)
{
    TQXTrayIcon &t = make();
    t.setShowHint(true);
    t.setHint(QStringLiteral("Plumora 3.0"));
    t.setAnimate(true);
    t.setActive(true);

    // Four characters repeated ten times at two bytes each make the 80 bytes. The cut at 63 keeps
    // 31 characters and half of the next; the cut of the text at 255 keeps 127 characters and half
    // of the next.
    const QString title = QStringLiteral("歡迎使用").repeated(10); // 80 bytes
    const QString text = QString(150, QChar(0x4F7F));              // 300 bytes
    const std::size_t from = mark();
    EXPECT_TRUE(t.ShowBalloon(title, text, 3000));
    // The balloon travels in a single modify built on the record of the last refresh. There is no
    // separate refresh before it, which would also have moved the animation on.
    ASSERT_EQ(platform.since(from).size(), 1u);
    const RecordedCall &balloon = platform.calls.back();
    EXPECT_EQ(balloon.message, NimModify);
    EXPECT_EQ(balloon.data.cbSize, 488u);
    EXPECT_EQ(balloon.data.uFlags, 7u | NifInfo) << "the flags as they stood, plus the balloon";
    EXPECT_EQ(balloon.data.szInfoTitle, QByteArray("\xC5\x77\xAA\xEF\xA8\xCF\xA5\xCE").repeated(10).left(63));
    EXPECT_EQ(balloon.data.szInfo, QByteArray("\xA8\xCF").repeated(150).left(255));
    EXPECT_EQ(balloon.data.uTimeout, 3000u);
    EXPECT_EQ(balloon.data.dwInfoFlags, 1u);
    EXPECT_EQ(balloon.data.szTip, QByteArray("Plumora 3.0"));

    // A refresh sets the flags anew instead of adding to them. If the balloon flag stayed in the
    // record, each animation tick would raise the same balloon again.
    tick();
    EXPECT_EQ(lastRecord().uFlags, 7u) << "a refresh drops the balloon again";

    // The result follows the platform's answer. A refused balloon is still sent and recorded, so
    // its title can be read from the last record, here short enough to go out whole.
    platform.acceptNotify = false;
    EXPECT_FALSE(t.ShowBalloon(QStringLiteral("歡迎使用"), QStringLiteral("Plumora 3.0"), 3000));
    EXPECT_EQ(lastRecord().szInfoTitle, QByteArray("\xC5\x77\xAA\xEF\xA8\xCF\xA5\xCE"));
}

TEST_F(TrayIconTest, BalloonOnTheOlderLayoutShowsNothing)
{
    platform.version5 = false;
    TQXTrayIcon &t = make();
    t.setActive(true);
    const std::size_t from = mark();
    // The older layout is turned down before the platform is called, even with the icon active, so
    // the caller learns from false that nothing was shown.
    EXPECT_FALSE(t.ShowBalloon(QStringLiteral("歡迎使用"), QStringLiteral("Plumora 3.0"), 3000));
    EXPECT_TRUE(platform.since(from).empty());
}

TEST_F(TrayIconTest, BalloonIgnoresActiveAndLoading)
{
    TQXTrayIcon &t = make();
    t.BeginLoading();
    const std::size_t from = mark();
    // Property writes are held back in this state, but the balloon goes straight out. The record
    // has not been through a refresh yet, so no icon, message or tooltip flag accompanies it.
    EXPECT_TRUE(t.ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), 10));
    ASSERT_EQ(platform.notifies(from).size(), 1u);
    EXPECT_EQ(lastRecord().uFlags, NifInfo) << "never filled: only the balloon flag";
}

// Writes each property with the value it has; none may reach the platform.
void writeEveryPropertyWithItsOwnValue(TQXTrayIcon &t)
{
    // Each setter has to compare with the stored value before it acts. A property added to the
    // component must be listed here by hand, or this rule goes untested for it.
    t.setActive(t.Active());
    t.setAnimate(t.Animate());
    t.setHideAppOnMinimize(t.HideAppOnMinimize());
    t.setHint(t.Hint());
    t.setImageIndex(t.ImageIndex());
    t.setImageList(t.ImageList());
    t.setInterval(t.Interval());
    t.setPopupMenu(t.PopupMenu());
    t.setShortCut(t.ShortCut());
    t.setShowAtDesignTime(t.ShowAtDesignTime());
    t.setShowHint(t.ShowHint());
    t.setShowOnClick(t.ShowOnClick());
    t.setUseAppIcon(t.UseAppIcon());
    t.setWinIcon(t.WinIcon());
}

TEST_F(TrayIconTest, WritingTheValueAPropertyHasDoesNothingAtAll)
{
    int previousMinimizes = 0;
    ApplicationEvents::setOnMinimize([&](QObject *) { ++previousMinimizes; });
    TQXTrayIcon &t = make();

    std::size_t from = mark();
    writeEveryPropertyWithItsOwnValue(t);
    EXPECT_TRUE(platform.since(from).empty()) << "initial values";
    // HideAppOnMinimize was false and was written false, so the test's own handler must still be
    // the installed one. It is called once and no window command follows.
    ApplicationEvents::minimize(nullptr);
    EXPECT_EQ(previousMinimizes, 1);
    EXPECT_TRUE(platform.since(from).empty()) << "the minimise hook stays out";

    t.setImageList(&images);
    t.setAnimate(true);
    t.setActive(true); // red; green comes next
    t.setHideAppOnMinimize(true);
    t.setHint(QStringLiteral("a"));
    t.setImageIndex(1);
    t.setInterval(500);
    t.setShortCut(scCtrl | 'K');
    t.setShowAtDesignTime(true);
    t.setShowHint(true);
    t.setUseAppIcon(true);
    t.setWinIcon(idiQUESTION);
    t.setUseAppIcon(false);
    tick();
    // The check at the end depends on this position. With red shown last, a continuing animation
    // gives green on the next tick, while one sent back to image 0 would give red again.
    ASSERT_EQ(shownColours(0).back(), kRed) << "image 1 comes next";

    from = mark();
    writeEveryPropertyWithItsOwnValue(t);
    EXPECT_TRUE(platform.since(from).empty()) << "changed values";
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 500);

    // Animate written true again did not send the animation back to image 0,
    // and the minimise hook written true again did not chain to itself.
    tick();
    EXPECT_EQ(shownColours(0).back(), kGreen);
    from = mark();
    // Two calls in all and a single hide show that the hook sits in the chain exactly once.
    // Installed a second time over itself, it would have taken itself for the earlier handler.
    ApplicationEvents::minimize(nullptr);
    EXPECT_EQ(previousMinimizes, 2);
    EXPECT_EQ(platform.showWindowCommands(from), std::vector<int>{SwHide});
}

TEST_F(TrayIconTest, ShortCutKeepsOnlyTheNewestCombinationRegistered)
{
    TQXTrayIcon &t = make();
    const TWindowHandle wnd = platform.window();

    std::size_t from = mark();
    t.setShortCut(0);
    EXPECT_TRUE(platform.since(from).empty()) << "0 while 0";

    t.setShortCut(scCtrl | scAlt | 'K');
    auto calls = platform.since(from);
    // The unregister comes first even when nothing was registered. Combinations share the id 0 on
    // the same window, so the old one has to be given up before the new one can take its place.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, RecordedCall::UnregisterHotKey);
    EXPECT_EQ(calls[1].kind, RecordedCall::RegisterHotKey);
    EXPECT_EQ(calls[1].wnd, wnd);
    EXPECT_EQ(calls[1].id, 0);
    // The shortcut is split in two: the modifier bits are translated into the platform's own
    // flags, and the rest is passed on as the key code.
    EXPECT_EQ(platform.hotKeys, (decltype(platform.hotKeys){{{wnd, 0}, {ModControl | ModAlt, 'K'}}}));

    t.setShortCut(scShift | 0x74); // Shift+F5
    EXPECT_EQ(platform.hotKeys, (decltype(platform.hotKeys){{{wnd, 0}, {ModShift, 0x74u}}}));

    from = mark();
    // Zero stands for no combination, so the old key is released and nothing is registered after
    // it.
    t.setShortCut(0);
    calls = platform.since(from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, RecordedCall::UnregisterHotKey);
    EXPECT_TRUE(platform.hotKeys.empty());
}

TEST_F(TrayIconTest, HotKeyRegistersWhileLoadingButNeverWhileDesigning)
{
    TQXTrayIcon &t = make();
    t.BeginLoading();
    // Loading delays the icon's add but not the hot key, which is registered at once.
    t.setShortCut(scAlt | 'P');
    EXPECT_EQ(platform.hotKeys.size(), 1u);
    t.EndLoading();

    TQXTrayIcon &designed = make(); // the first one is gone, and gave up its key
    EXPECT_TRUE(platform.hotKeys.empty());
    // Must precede the shortcut, as the setter looks at the design state when it is written. The
    // value is stored all the same, but the platform hears nothing.
    designed.setDesigning(true);
    const std::size_t from = mark();
    designed.setShortCut(scAlt | 'P');
    EXPECT_EQ(designed.ShortCut(), scAlt | 'P');
    EXPECT_TRUE(platform.since(from).empty());
}

TEST_F(TrayIconTest, RefusedHotKeyIsSilentAndThePressReachesOnShortCut)
{
    platform.refuseHotKeys = true;
    TQXTrayIcon &t = make();
    t.setShortCut(scCtrl | 'Q');
    // The property keeps the wanted combination whether or not the platform granted it, so
    // ShortCut() does not tell that the key is in force.
    EXPECT_EQ(t.ShortCut(), scCtrl | 'Q');
    EXPECT_TRUE(platform.hotKeys.empty());

    QObject *sender = nullptr;
    int presses = 0;
    t.OnShortCut = [&](QObject *s) {
        sender = s;
        ++presses;
    };
    // The component registers with id 0, yet a press reported with 7 still raises OnShortCut: the
    // id in the message plays no part. The result 0 marks the message as handled.
    EXPECT_EQ(platform.send(WmHotKey, 7, 0), 0);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(sender, &t);
}

TEST_F(TrayIconTest, ShowAtDesignTimeAddsAndRemovesRegardlessOfActive)
{
    TQXTrayIcon &t = make();
    std::size_t from = mark();
    // The component is neither active nor in the designer here, and the write adds the icon
    // nevertheless.
    t.setShowAtDesignTime(true);
    ASSERT_EQ(platform.notifies(from).size(), 1u);
    EXPECT_EQ(platform.notifies(from)[0].message, NimAdd);

    t.setActive(true);
    from = mark();
    // Removes the icon without touching Active, so afterwards the property is true while no icon
    // is shown.
    t.setShowAtDesignTime(false);
    ASSERT_EQ(platform.notifies(from).size(), 1u);
    EXPECT_EQ(platform.notifies(from)[0].message, NimDelete);
    EXPECT_TRUE(t.Active());
}

struct StateCase
{
    const char *intent;
    bool loading;
    bool designing;
    bool showAtDesignTime;
    bool adds;
    bool modifies;
};

TEST_F(TrayIconTest, LoadingAndDesigningHoldBackAddAndModify)
{
    // Loading holds back an add in or out of the designer. Designing holds it back unless
    // ShowAtDesignTime is on. A modify is held back only by loading outside the designer, so in
    // the designing case one goes out for an icon that was not added.
    const StateCase cases[] = {
        {"running", false, false, false, true, true},
        {"loading", true, false, false, false, false},
        {"designing", false, true, false, false, true},
        {"designing, shown at design time", false, true, true, true, true},
        {"loading in the designer, shown at design time", true, true, true, false, true},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.intent);
        TQXTrayIcon &t = make();
        t.setDesigning(c.designing);
        // Writing true here adds an icon by itself, which is why it comes before BeginLoading()
        // and before the mark.
        t.setShowAtDesignTime(c.showAtDesignTime);
        if (c.loading)
            t.BeginLoading();
        std::size_t from = mark();
        t.setActive(true);
        EXPECT_EQ(platform.notifies(from).size(), c.adds ? 1u : 0u);
        from = mark();
        t.setHint(QStringLiteral("x"));
        ASSERT_EQ(platform.notifies(from).size(), c.modifies ? 1u : 0u);
        if (c.modifies) {
            EXPECT_EQ(platform.notifies(from)[0].message, NimModify);
        }
    }
}

// The main window's icon settings, written between BeginLoading and EndLoading.
TEST_F(TrayIconTest, LoadingAppliesEveryEffectAtOnceButAddsTheIconOnlyWhenLoaded)
{
    int previousMinimizes = 0;
    ApplicationEvents::setOnMinimize([&](QObject *) { ++previousMinimizes; });
    TQXTrayIcon &t = make();
    int shortCuts = 0;
    const std::size_t from = mark();

    t.BeginLoading();
    // Active is written first, while the images and the hint are still to come. An icon added at
    // this point would show the stock image without a tooltip.
    t.setActive(true);
    t.setAnimate(true);
    t.setHideAppOnMinimize(true);
    t.setHint(QStringLiteral("Plumora 3.0"));
    t.setImageIndex(0);
    t.setImageList(&images);
    t.setShortCut(0);
    t.setShowAtDesignTime(false);
    t.setShowHint(true);
    t.setShowOnClick(true);
    t.setUseAppIcon(false);
    t.setWinIcon(idiQUESTION);
    t.OnShortCut = [&](QObject *) { ++shortCuts; };

    EXPECT_TRUE(platform.notifies(from).empty());
    EXPECT_TRUE(timer()->isActive());
    const auto loaded = platform.since(from);
    // Looks at all kinds of calls, not just notifications: writing shortcut 0 over 0 registers
    // nothing, and the running timer has not shown anything.
    ASSERT_EQ(loaded.size(), 1u) << "only the stock icon was loaded";
    EXPECT_EQ(loaded[0].kind, RecordedCall::LoadIcon);
    EXPECT_EQ(loaded[0].icon, idiQUESTION);
    ApplicationEvents::minimize(qApp);
    EXPECT_EQ(previousMinimizes, 1) << "the hook is in and chains";
    EXPECT_TRUE(platform.showWindowCommands(from).empty()) << "no icon yet to come back by";

    const std::size_t loadedMark = mark();
    // The icon goes in with one complete add that carries the image, tooltip and flags gathered
    // during loading, with no modify after it.
    t.EndLoading();
    EXPECT_FALSE(t.Loading());
    const auto added = platform.notifies(loadedMark);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].message, NimAdd);
    EXPECT_EQ(colourOf(added[0].data.hIcon), kRed);
    EXPECT_EQ(added[0].data.szTip, QByteArray("Plumora 3.0"));
    EXPECT_EQ(added[0].data.uFlags, 7u);
    tick();
    tick();
    // The writes during loading used up no images, so the animation begins at image 0 with the
    // add.
    EXPECT_EQ(shownColours(loadedMark), (std::vector<QColor>{kRed, kGreen, kRed}));
    EXPECT_EQ(shortCuts, 0);
    const std::size_t shownMark = mark();
    ApplicationEvents::minimize(qApp);
    EXPECT_EQ(platform.showWindowCommands(shownMark), std::vector<int>{SwHide});
}

TEST_F(TrayIconTest, MinimiseHookChainsToTheHandlerItReplacedAndPutsItBack)
{
    std::vector<std::size_t> previousCalledAt;
    QObject *previousSender = nullptr;
    const auto previous = [&](QObject *s) {
        // Stores how many platform calls had been made when the handler ran. If that equals the
        // mark taken before the minimise, the hide had not happened yet.
        previousCalledAt.push_back(mark());
        previousSender = s;
    };
    // Two std::function objects cannot be compared, so this asks whether the installed one holds
    // this very lambda type. Only null or not null counts; the pointer itself is not used.
    const auto previousInstalled = [&] { return ApplicationEvents::onMinimize().target<decltype(previous)>(); };
    ApplicationEvents::setOnMinimize(previous);
    QObject app;
    TQXTrayIcon &t = make();
    t.setActive(true);

    t.setHideAppOnMinimize(true);
    std::size_t from = mark();
    ApplicationEvents::minimize(&app);
    ASSERT_EQ(previousCalledAt.size(), 1u);
    EXPECT_EQ(previousCalledAt[0], from) << "the earlier handler runs before the window is hidden";
    EXPECT_EQ(previousSender, &app);
    EXPECT_EQ(platform.showWindowCommands(from), std::vector<int>{SwHide});

    EXPECT_FALSE(previousInstalled());
    t.setHideAppOnMinimize(false);
    ASSERT_TRUE(previousInstalled());
    from = mark();
    ApplicationEvents::minimize(&app);
    EXPECT_EQ(previousCalledAt.size(), 2u);
    EXPECT_TRUE(platform.since(from).empty());

    // Destroyed with the hook in, the component leaves the earlier handler behind.
    t.setHideAppOnMinimize(true);
    // Without the restore in the destructor, the process-wide handler would go on calling into a
    // destroyed component at the next minimise.
    tray.reset();
    ASSERT_TRUE(previousInstalled());
    from = mark();
    ApplicationEvents::minimize(&app);
    EXPECT_EQ(previousCalledAt.size(), 3u);
    EXPECT_TRUE(platform.since(from).empty());
}

TEST_F(TrayIconTest, MinimiseHookWithoutAnEarlierHandlerOnlyHides)
{
    TQXTrayIcon &t = make();
    t.setActive(true);
    t.setHideAppOnMinimize(true);
    const std::size_t from = mark();
    // Calling an empty std::function throws, so the hook has to check for an earlier handler
    // before it chains.
    ApplicationEvents::minimize(qApp);
    EXPECT_EQ(platform.showWindowCommands(from), std::vector<int>{SwHide});
    t.setHideAppOnMinimize(false);
    // Turning the hook off restores the empty handler itself, not a wrapper around it.
    EXPECT_FALSE(ApplicationEvents::onMinimize());
}

// Hiding the application leaves the icon as the only way back to it: only an
// icon that a notification area really holds may take the taskbar's place.
TEST_F(TrayIconTest, MinimiseHidesTheApplicationOnlyWhileTheIconIsInANotificationArea)
{
    struct Case
    {
        const char *intent;
        std::function<void(TQXTrayIcon &, RecordingPlatform &)> setUp;
        bool hides;
    };
    const Case cases[] = {
        {"the icon is shown", [](TQXTrayIcon &t, RecordingPlatform &) { t.setActive(true); }, true},
        {"no notification area took the icon",
         [](TQXTrayIcon &t, RecordingPlatform &p) {
             // Active becomes true although the add is refused, so the decision to hide must rest
             // on the platform having accepted the icon and not on the property.
             p.host = false;
             t.setActive(true);
         },
         false},
        {"the icon was never added", [](TQXTrayIcon &, RecordingPlatform &) {}, false},
        {"the icon was removed",
         [](TQXTrayIcon &t, RecordingPlatform &) {
             t.setActive(true);
             t.setActive(false);
         },
         false},
        {"the notification area went away",
         [](TQXTrayIcon &t, RecordingPlatform &p) {
             t.setActive(true);
             p.hostLeaves();
         },
         false},
        {"the icon went into a notification area that came later",
         [](TQXTrayIcon &t, RecordingPlatform &p) {
             p.host = false;
             t.setActive(true);
             p.hostArrives();
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.intent);
        platform = RecordingPlatform();
        TQXTrayIcon &t = make();
        c.setUp(t, platform);
        t.setHideAppOnMinimize(true);
        const std::size_t from = mark();
        ApplicationEvents::minimize(qApp);
        EXPECT_EQ(platform.showWindowCommands(from), c.hides ? std::vector<int>{SwHide} : std::vector<int>{});
        // The component must be gone before the next case replaces the platform, since its window
        // and icon are held there and its destructor still makes calls on it.
        tray.reset();
    }
}

TEST_F(TrayIconTest, AnIconGoesIntoEachNotificationAreaThatAppears)
{
    TQXTrayIcon &t = make();
    t.setImageList(&images);
    t.setImageIndex(1);
    t.setShowHint(true);
    t.setHint(QStringLiteral("Plumora 3.0"));
    // The add is still attempted and recorded, but refused. The component has to remember that the
    // icon is wanted, for a notification area that comes later.
    platform.host = false;
    std::size_t from = mark();
    t.setActive(true);
    ASSERT_EQ(platform.notifies(from).size(), 1u);
    EXPECT_EQ(platform.notifies(from)[0].message, NimAdd) << "refused: no notification area";

    from = mark();
    platform.hostArrives();
    auto added = platform.notifies(from);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].message, NimAdd);
    EXPECT_EQ(colourOf(added[0].data.hIcon), kGreen);
    EXPECT_EQ(added[0].data.szTip, QByteArray("Plumora 3.0"));
    EXPECT_TRUE(platform.iconShown(platform.window(), 0));

    // Lost with a notification area that leaves, back with the next one.
    platform.hostLeaves();
    from = mark();
    platform.hostArrives();
    added = platform.notifies(from);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].message, NimAdd);

    // An icon that is not wanted stays out.
    t.setActive(false);
    platform.hostLeaves();
    from = mark();
    platform.hostArrives();
    EXPECT_TRUE(platform.notifies(from).empty());

    // A component still being set up adds its icon when it is done, not before.
    tray.reset();
    // The component was destroyed just before, so no window is left behind in the old platform.
    // From here on t is dead, and the recorded calls start again from zero.
    platform = RecordingPlatform();
    TQXTrayIcon &loading = make();
    loading.BeginLoading();
    loading.setActive(true);
    platform.hostArrives();
    EXPECT_TRUE(platform.notifies().empty());
    loading.EndLoading();
    // Exactly one add, even though a notification area arrived during loading: neither the arrival
    // nor the end of loading leads to a second.
    EXPECT_EQ(platform.notifies().size(), 1u);
}

TEST_F(TrayIconTest, AHiddenApplicationComesBackWhenTheNotificationAreaGoesAway)
{
    TQXTrayIcon &t = make();
    t.setActive(true);
    t.setHideAppOnMinimize(true);
    ApplicationEvents::minimize(qApp);
    std::size_t from = mark();
    platform.hostLeaves();
    // Once the icon is lost there is no way back to a hidden application, so it is shown first and
    // then restored.
    EXPECT_EQ(platform.showWindowCommands(from), (std::vector<int>{SwShow, SwRestore}));

    // Shown already: a notification area that leaves changes nothing.
    platform.hostArrives();
    from = mark();
    // The component must forget that it hid the application once it has brought it back. Otherwise
    // each later departure would push the window to the front again.
    platform.hostLeaves();
    EXPECT_TRUE(platform.showWindowCommands(from).empty());

    // Brought back by a click before the notification area went: nothing either.
    platform.hostArrives();
    ApplicationEvents::minimize(qApp);
    t.setShowOnClick(true);
    // The click restores the application and so settles the hide as well, leaving nothing to undo
    // when the notification area goes.
    platform.trayMouse(WmLButtonUp);
    from = mark();
    platform.hostLeaves();
    EXPECT_TRUE(platform.showWindowCommands(from).empty());
}

TEST_F(TrayIconTest, DestroyingTheImageListOrPopupMenuEmptiesTheProperty)
{
    TQXTrayIcon &t = make();
    auto *list = new TImageList;
    list->Add(solidIcon(kRed));
    auto *menu = new QMenu;
    t.setImageList(list);
    t.setPopupMenu(menu);
    t.setAnimate(true);
    t.setActive(true);

    std::size_t from = mark();
    // The component owns neither object; it has to notice their destruction and empty the
    // property. A pointer left behind would be followed by the next tick, hence the assertions
    // before it.
    delete list;
    delete menu;
    ASSERT_EQ(t.ImageList(), nullptr);
    ASSERT_EQ(t.PopupMenu(), nullptr);
    EXPECT_TRUE(platform.since(from).empty()) << "no refresh follows";
    tick();
    EXPECT_EQ(shownColours(from), std::vector<QColor>{stockColour(idiWINLOGO)});

    // A list that was replaced no longer speaks for the property.
    TImageList replaced;
    {
        TImageList old;
        t.setImageList(&old);
        // Replacing the list must also end the watch on the old one. When old dies at the end of
        // this block, a notice still connected would empty a property that now points at replaced.
        t.setImageList(&replaced);
    }
    EXPECT_EQ(t.ImageList(), &replaced);
}

TEST_F(TrayIconTest, EveryLeftReleaseIsAClickAndRestoresWithShowOnClick)
{
    TQXTrayIcon &t = make();
    t.setShowOnClick(true);
    std::vector<std::vector<int>> restoresSeenByClick;
    int doubleClicks = 0;
    QObject *sender = nullptr;
    const std::size_t from = mark();
    t.OnClick = [&](QObject *s) {
        sender = s;
        // Stores the window commands as they stood when the handler ran, which is how the order of
        // restore and OnClick becomes visible: two commands at the first click and four at the
        // second.
        restoresSeenByClick.push_back(platform.showWindowCommands(from));
    };
    t.OnDblClick = [&](QObject *) { ++doubleClicks; };

    // A double click as the notification area reports it.
    EXPECT_EQ(platform.trayMouse(WmLButtonUp), 0);
    // The double click message raises OnDblClick alone. The releases around it count as ordinary
    // clicks, so one double click gives two OnClick calls and two restores.
    EXPECT_EQ(platform.trayMouse(WmLButtonDblClk), 0);
    EXPECT_EQ(platform.trayMouse(WmLButtonUp), 0);

    ASSERT_EQ(restoresSeenByClick.size(), 2u);
    EXPECT_EQ(restoresSeenByClick[0], (std::vector<int>{SwShow, SwRestore})) << "restored before OnClick";
    EXPECT_EQ(restoresSeenByClick[1], (std::vector<int>{SwShow, SwRestore, SwShow, SwRestore}));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(sender, &t);

    t.setShowOnClick(false);
    const std::size_t later = mark();
    platform.trayMouse(WmLButtonUp);
    EXPECT_TRUE(platform.showWindowCommands(later).empty());
    // ShowOnClick governs just the restore; OnClick is still raised without it.
    EXPECT_EQ(restoresSeenByClick.size(), 3u);
}

TEST_F(TrayIconTest, OtherMouseMessagesAreIgnoredAndOtherMessagesGoToTheDefault)
{
    TQXTrayIcon &t = make();
    t.setShowOnClick(true);
    int events = 0;
    t.OnClick = t.OnDblClick = [&](QObject *) { ++events; };
    const std::size_t from = mark();
    // A mouse message from the icon that has no meaning here is answered with 0 and does not reach
    // the default procedure.
    EXPECT_EQ(platform.trayMouse(0x0201), 0); // left button down
    EXPECT_EQ(platform.trayMouse(0x0200), 0); // mouse move
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(platform.since(from).empty());

    // A message that is not the component's own is passed on, and the default procedure's result
    // is returned unchanged.
    EXPECT_EQ(platform.send(0x0010, 1, 2), platform.defaultResult);
    ASSERT_EQ(platform.since(from).size(), 1u);
    EXPECT_EQ(platform.calls.back().kind, RecordedCall::DefWindowProc);
    EXPECT_EQ(platform.calls.back().message, 0x0010u);
    EXPECT_EQ(platform.calls.back().wnd, platform.window());
}

TEST_F(TrayIconTest, RightReleaseRaisesOnRightClickAtTheCursor)
{
    TQXTrayIcon &t = make();
    struct Args
    {
        QObject *sender;
        Qt::MouseButton button;
        Qt::KeyboardModifiers shift;
        int x, y;
    };
    std::vector<Args> rightClicks;
    t.OnRightClick = [&](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        rightClicks.push_back({s, b, m, x, y});
    };
    // The coordinates come from asking the platform for the cursor. No menu is set in this test,
    // so the event does not depend on one.
    platform.cursor = QPoint(321, 123);
    EXPECT_EQ(platform.trayMouse(WmRButtonUp), 0);
    ASSERT_EQ(rightClicks.size(), 1u);
    EXPECT_EQ(rightClicks[0].sender, &t);
    EXPECT_EQ(rightClicks[0].button, Qt::RightButton);
    EXPECT_EQ(rightClicks[0].shift, Qt::NoModifier);
    EXPECT_EQ(rightClicks[0].x, 321);
    EXPECT_EQ(rightClicks[0].y, 123);
}

TEST_F(TrayIconTest, RightReleasePopsUpTheMenuAtTheCursorBeforeOnRightClick)
{
    TQXTrayIcon &t = make();
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    t.setPopupMenu(&menu);
    platform.cursor = QPoint(200, 150);

    QPoint shownAt;
    bool shown = false;
    // The menu keeps trayMouse() from returning until it is closed, so the check is queued
    // beforehand and runs from the menu's own event loop. It also has to close the menu, or the
    // test would hang.
    QTimer::singleShot(0, &menu, [&] {
        shown = menu.isVisible();
        shownAt = menu.pos();
        menu.close();
    });
    // Starts as true so that the last expectation also fails if OnRightClick is not raised at all.
    bool menuOpenAtRightClick = true;
    t.OnRightClick = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        menuOpenAtRightClick = menu.isVisible();
    };
    platform.trayMouse(WmRButtonUp);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownAt, QPoint(200, 150));
    EXPECT_FALSE(menuOpenAtRightClick) << "OnRightClick runs once the menu has closed";
}

TEST_F(TrayIconTest, IntervalSetsTheTimer)
{
    TQXTrayIcon &t = make();
    t.setInterval(250);
    EXPECT_EQ(timer()->interval(), 250);
    EXPECT_FALSE(timer()->isActive());
    t.setAnimate(true);
    // Starting the animation must keep the chosen interval and not fall back to the initial 1000.
    EXPECT_EQ(timer()->interval(), 250);
}

TEST_F(TrayIconTest, DestructionRemovesAnActiveIconWithItsLastRecord)
{
    TQXTrayIcon &t = make();
    t.setShowHint(true);
    t.setHint(QStringLiteral("Plumora 3.0"));
    t.setActive(true);
    const TWindowHandle wnd = platform.window();
    std::size_t from = mark();
    tray.reset();
    const auto calls = platform.since(from);
    // The delete has to come before the window is released, because its record names the icon by
    // that window. No hot key call appears, as no shortcut was set.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, RecordedCall::Notify);
    EXPECT_EQ(calls[0].message, NimDelete);
    EXPECT_EQ(calls[0].data.hWnd, wnd);
    EXPECT_EQ(calls[0].data.szTip, QByteArray("Plumora 3.0"));
    EXPECT_EQ(calls[1].kind, RecordedCall::DeallocateHWnd);
    EXPECT_TRUE(platform.windows.empty());

    make();
    from = mark();
    tray.reset();
    EXPECT_TRUE(platform.notifies(from).empty()) << "an inactive icon is not deleted";
}

TEST_F(TrayIconTest, DeactivatingDeletesEvenAnIconNeverAdded)
{
    TQXTrayIcon &t = make();
    t.BeginLoading();
    t.setActive(true);
    const std::size_t from = mark();
    // Loading holds back adds but not deletes: the removal goes out even though the icon had not
    // been added.
    t.setActive(false);
    ASSERT_EQ(platform.notifies(from).size(), 1u);
    EXPECT_EQ(platform.notifies(from)[0].message, NimDelete);
    t.EndLoading();
    // EndLoading() goes by Active as it stands at that moment, not by the value it had earlier
    // during loading.
    EXPECT_EQ(platform.notifies(from).size(), 1u) << "not active when loaded: nothing added";
}

} // namespace
