// When the preview's engine starts ahead: after the first edit, in the
// writer's pauses, one piece at a time.
#include "preview/previewwarmup.h"
#include "text/editorarea.h"

#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class WarmUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.show();
        editor.setFocus();
    }

    // A warm-up whose engine is ready after `pieces` pieces.
    PreviewWarmUp &warmUp(int pieces)
    {
        warm = std::make_unique<PreviewWarmUp>(
            editor, [this, pieces] { return ++steps >= pieces; }, PreviewWarmUp::Timing{100, 10});
        return *warm;
    }

    EditorArea editor;
    int steps = 0;
    std::unique_ptr<PreviewWarmUp> warm;
};

TEST_F(WarmUp, NothingStartsBeforeTheFirstEditNorWithALoadedFile)
{
    warmUp(1);
    QTest::keyClick(&editor, Qt::Key_Right); // a key that changes nothing
    editor.loadText("甲乙\r\n");
    editor.loadText("丙丁\r\n", [] {});
    QTest::qWait(300);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(warm->started());
}

TEST_F(WarmUp, StartsAfterTheFirstEditInThePauseThatFollows)
{
    warmUp(3);
    QTest::keyClicks(&editor, "a");
    EXPECT_TRUE(warm->started());
    EXPECT_EQ(steps, 0); // not while the key is handled
    // Keys coming faster than the pause hold every piece back.
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(40);
        QTest::keyClick(&editor, Qt::Key_Left);
    }
    EXPECT_EQ(steps, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warm->finished(); }, 2000));
    EXPECT_EQ(steps, 3);
    // Ready: nothing more is done, whatever is typed.
    QTest::keyClicks(&editor, "bc");
    QTest::qWait(300);
    EXPECT_EQ(steps, 3);
}

TEST_F(WarmUp, AKeyBetweenPiecesMakesTheNextOneWaitForAPause)
{
    warmUp(100);
    QTest::keyClicks(&editor, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps > 0; }, 2000));
    QTest::keyClicks(&editor, "b");
    const int atKey = steps;
    QTest::qWait(60);
    EXPECT_EQ(steps, atKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps > atKey; }, 2000));
}

TEST_F(WarmUp, AnEngineThatCannotStartEndsItQuietly)
{
    PreviewWarmUp failing(editor, [this]() -> bool {
        ++steps;
        throw std::runtime_error("no engine");
    }, PreviewWarmUp::Timing{50, 10});
    QTest::keyClicks(&editor, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing.finished(); }, 2000));
    QTest::keyClicks(&editor, "b");
    QTest::qWait(200);
    EXPECT_EQ(steps, 1);
}

} // namespace
