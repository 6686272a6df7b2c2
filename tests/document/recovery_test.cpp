// The keeper of unsaved text on a real editor area: when snapshots are
// written and removed, that they hold exactly the saved bytes, and how the
// snapshots of ended instances are offered back.
#include "document/recovery.h"
#include "document/textfile.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QByteArray big5(const char *utf8) { return cp950::fromUnicode(QString::fromUtf8(utf8)); }

class Keeper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.resize(400, 300);
        editor.show();
        editor.setFocus();
    }
    std::unique_ptr<RecoveryKeeper> keeper(RecoveryKeeper::Timing t = {50, 400})
    {
        return std::make_unique<RecoveryKeeper>(editor, file, folder(), t);
    }
    QString folder() const { return root.filePath(QStringLiteral("plumora")); }
    QStringList snapshots() const { return QDir(folder()).entryList({QStringLiteral("*.snapshot")}, QDir::Files); }
    QStringList everything() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    std::optional<Snapshot> onDisk(RecoveryKeeper &k)
    {
        k.writer().flush();
        QFile f(k.store().ownPath());
        return f.open(QIODevice::ReadOnly) ? parseSnapshot(f.readAll()) : std::nullopt;
    }
    // Waits (the event loop running) until the keeper has a snapshot on disk.
    bool waitForSnapshot(RecoveryKeeper &k, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return QFile::exists(k.store().ownPath()); }, ms);
    }
    // Another instance's snapshot left behind, as after a kill.
    void leaveSnapshot(const QByteArray &bytes, std::optional<QString> path, int minute)
    {
        SnapshotStore(folder()).write({bytes, path, QDateTime(QDate(2026, 12, 16), QTime(9, minute), Qt::UTC), std::nullopt});
    }

    QTemporaryDir root;
    EditorArea editor;
    std::optional<QString> file;
};

TEST_F(Keeper, SnapshotHoldsExactlyTheBytesASaveWrites)
{
    // Big5 with a 0x5C trail byte, a NUL, lone LF and lone CR (both become
    // CR LF), and bytes that are no Big5 character.
    QByteArray text = big5("功課 [b]甲[/b]");
    static const char tail[] = "\0x\nline\rend\r\n\x80\xFF";
    text += QByteArray(tail, sizeof tail - 1);
    text += "\xA2\xCC"; // a pair that shares its character (十) with another
    editor.setText(text);
    auto k = keeper();
    // A key typed in the middle leaves the widget's buffer split there.
    editor.select(5, 0);
    QTest::keyClick(&editor, 'z');
    const QByteArray snapshot = k->snapshotRequest().bytes();
    const QByteArray saved = editor.text();
    ASSERT_TRUE(saved.contains('z'));
    EXPECT_EQ(snapshot, saved);

    QTemporaryDir other;
    textfile::save(editor, other.filePath(QStringLiteral("saved.txt")));
    QFile f(other.filePath(QStringLiteral("saved.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(k->snapshotRequest().bytes(), f.readAll());
}

TEST_F(Keeper, AChangeDuringTheCopyNeverMixesTwoTexts)
{
    // The copy goes four bytes at a time, between events.
    const struct
    {
        const char *what;
        EditorArea::Pos at;
    } rows[] = {{"inside the part already copied", 2}, {"behind it", 12}, {"at the end", 16}};
    for (const auto &row : rows) {
        QDir(folder()).removeRecursively();
        editor.setText("0123456789abcdef");
        auto k = keeper({60000, 60000, 4});
        k->startSnapshot(); // the first slice is copied at once
        editor.select(row.at, 0);
        editor.replaceSelection("XY");
        const QByteArray expected = editor.text();
        ASSERT_TRUE(waitForSnapshot(*k)) << row.what;
        const std::optional<Snapshot> s = onDisk(*k);
        ASSERT_TRUE(s) << row.what;
        EXPECT_EQ(s->bytes, expected) << row.what;
    }
}

// A UTF-8 document's snapshot is its file as a save writes it, mark and LF
// line ends included, whichever way it is taken.
TEST_F(Keeper, AUtf8DocumentsSnapshotHoldsItsFilesBytes)
{
    editor.setFormat({Encoding::Utf8, true, true});
    editor.setText(QStringLiteral("\U0001F600 们\r\né\r\n").toUtf8());
    const QByteArray file = "\xEF\xBB\xBF" + QStringLiteral("\U0001F600 们\né\n").toUtf8();
    ASSERT_EQ(textfile::savedBytes(editor), file);
    auto k = keeper({60000, 60000, 4});
    k->startSnapshot(); // copied four bytes at a time, between events
    ASSERT_TRUE(waitForSnapshot(*k));
    std::optional<Snapshot> s = onDisk(*k);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytes, file);
    editor.select(0, 0);
    editor.replaceSelection("x");
    k->keepNow();
    s = onDisk(*k);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytes, "\xEF\xBB\xBFx" + file.mid(3));
}

// A large text is copied into a buffer made ready on another thread, and the
// next snapshot copies only what changed since the last: every snapshot is
// still the text as it stood, wherever the change was.
TEST_F(Keeper, ALargeTextsSnapshotsFollowEveryChange)
{
    QByteArray text;
    for (int i = 0; text.size() < 200 << 10; ++i)
        text += big5("第") + QByteArray::number(i) + big5("行 [b]甲乙[/b]\r\n");
    const EditorArea::Pos middle = text.indexOf("\r\n", text.size() / 2) + 2;
    const struct
    {
        const char *what;
        std::function<void(EditorArea &)> change;
    } rows[] = {
        {"typed at the end", [](EditorArea &e) { e.select(e.length(), 0); QTest::keyClicks(&e, "xyz"); }},
        {"at the start", [](EditorArea &e) { e.select(0, 0); e.replaceSelection(big5("開頭")); }},
        {"in the middle", [&](EditorArea &e) { e.select(middle, 0); e.replaceSelection("MID"); }},
        {"a part deleted", [](EditorArea &e) { e.select(100, 5000); e.deleteSelection(); }},
        {"the end deleted", [](EditorArea &e) { e.select(e.length() - 3000, 3000); e.deleteSelection(); }},
    };
    for (const auto &row : rows) {
        QDir(folder()).removeRecursively();
        editor.setText(text);
        auto k = keeper({60000, 60000, 16 << 10});
        editor.select(editor.length(), 0);
        QTest::keyClick(&editor, 'a'); // the buffer is prepared
        k->startSnapshot();
        row.change(editor); // during the first copy
        ASSERT_TRUE(QTest::qWaitFor([&] { const auto s = onDisk(*k); return s && s->bytes.size() > 0; }, 5000))
            << row.what;
        EXPECT_EQ(onDisk(*k)->bytes, editor.text()) << row.what << ", during the copy";
        for (int round = 0; round < 2; ++round) {
            row.change(editor); // between two snapshots
            const QByteArray expected = editor.text();
            const std::uint64_t before = k->writer().completed();
            k->startSnapshot();
            ASSERT_TRUE(QTest::qWaitFor([&] { return k->writer().completed() > before; }, 5000)) << row.what;
            EXPECT_EQ(onDisk(*k)->bytes, expected) << row.what << ", round " << round;
        }
    }
}

TEST_F(Keeper, WrittenAfterTheTypingPausesWithItsFile)
{
    auto k = keeper({300, 60000});
    file = QStringLiteral("/home/u/post.txt");
    QTest::keyClicks(&editor, "abc");
    QTest::qWait(100);
    EXPECT_TRUE(snapshots().isEmpty()); // still typing
    ASSERT_TRUE(waitForSnapshot(*k));
    const std::optional<Snapshot> s = onDisk(*k);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytes, QByteArray("abc"));
    EXPECT_EQ(s->file, file);
    EXPECT_LE(qAbs(s->taken.secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST_F(Keeper, WrittenWhileTheTypingGoesOn)
{
    auto k = keeper({5000, 300});
    QElapsedTimer typing;
    typing.start();
    bool written = false;
    // Typing goes on well within the pause: only the longest wait writes.
    while (typing.elapsed() < 3000 && !(written = QFile::exists(k->store().ownPath()))) {
        QTest::keyClick(&editor, 'x');
        QTest::qWait(50);
    }
    EXPECT_TRUE(written);
}

// Steady typing at 5 keys a second, on the keeper's own timing run four
// times faster: at every moment the snapshot on disk holds every key but
// those of the last 5 s (scaled), and once the typing stops, all of them
// within 2 s (scaled).
TEST_F(Keeper, TheDefaultTimingLosesAtMostFiveSecondsOfTypingAndTwoAfterIt)
{
    constexpr int kScale = 4;
    RecoveryKeeper::Timing t;
    t.pauseMs /= kScale;
    t.longestMs /= kScale;
    constexpr qint64 kKeyMs = 200 / kScale;
    constexpr qint64 kTypingBound = 5000 / kScale;
    constexpr qint64 kPauseBound = 2000 / kScale;
    auto k = keeper(t);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> typedAt; // key i was typed at typedAt[i]
    qint64 worst = 0;
    // How long the oldest key missing from the snapshot on disk has waited.
    auto lag = [&] {
        QFile f(k->store().ownPath());
        const std::optional<Snapshot> s = f.open(QIODevice::ReadOnly) ? parseSnapshot(f.readAll()) : std::nullopt;
        const std::size_t kept = s ? static_cast<std::size_t>(s->bytes.size()) : 0;
        return kept < typedAt.size() ? clock.elapsed() - typedAt[kept] : 0;
    };
    while (clock.elapsed() < 3 * kTypingBound) {
        typedAt.push_back(clock.elapsed());
        QTest::keyClick(&editor, 'x');
        while (clock.elapsed() < typedAt.back() + kKeyMs) {
            QTest::qWait(5);
            worst = std::max(worst, lag());
        }
    }
    EXPECT_LE(worst, kTypingBound) << "keys typed " << typedAt.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lag() == 0; }, 5000));
    EXPECT_LE(clock.elapsed() - typedAt.back(), kPauseBound);
}

TEST_F(Keeper, CleanTextHasNoSnapshot)
{
    auto k = keeper();
    QTest::keyClicks(&editor, "draft");
    ASSERT_TRUE(waitForSnapshot(*k));

    k->settle(); // a cancelled save: still changed, still kept
    k->writer().flush();
    EXPECT_EQ(snapshots().size(), 1);

    editor.setModified(false); // saved
    k->settle();
    k->writer().flush();
    EXPECT_TRUE(everything().isEmpty()) << qPrintable(everything().join(u' '));

    // The clear command empties the text and clears the flag itself.
    QTest::keyClicks(&editor, "more");
    ASSERT_TRUE(waitForSnapshot(*k));
    editor.clearText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return everything().isEmpty(); }, 3000));
}

TEST_F(Keeper, KeepNowWritesTheLatestTextAtOnce)
{
    auto k = keeper({60000, 60000});
    file = QStringLiteral("/p.txt");
    QTest::keyClicks(&editor, "typed just before the signal");
    k->keepNow();
    ASSERT_EQ(snapshots().size(), 1); // on disk when keepNow returns
    QFile f(k->store().ownPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::optional<Snapshot> s = parseSnapshot(f.readAll());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytes, QByteArray("typed just before the signal"));
    EXPECT_EQ(s->file, file);

    // Ending: nothing afterwards takes it away.
    k->settle();
    k->finish();
    k.reset();
    EXPECT_EQ(snapshots().size(), 1);
}

TEST_F(Keeper, FinishKeepsOnlyTextNobodyLetGo)
{
    const struct
    {
        const char *what;
        bool modified;
        bool discarded;
        bool kept;
    } rows[] = {
        {"clean text", false, false, false},
        {"changed text the user let go", true, true, false},
        {"changed text ended without the question", true, false, true},
    };
    for (const auto &row : rows) {
        QDir(folder()).removeRecursively();
        editor.clearText();
        auto k = keeper({20, 20});
        QTest::keyClicks(&editor, "text");
        ASSERT_TRUE(waitForSnapshot(*k)) << row.what;
        editor.setModified(row.modified);
        if (row.discarded)
            k->discard();
        k->finish();
        k.reset();
        EXPECT_EQ(!snapshots().isEmpty(), row.kept) << row.what;
        if (!row.kept) {
            EXPECT_TRUE(everything().isEmpty()) << row.what << ": " << qPrintable(everything().join(u' '));
        }
    }
}

TEST_F(Keeper, OffersNewestFirstUntilOneIsRestored)
{
    leaveSnapshot("oldest", std::nullopt, 1);
    leaveSnapshot("declined", QStringLiteral("/d.txt"), 3);
    leaveSnapshot("restored", QStringLiteral("/r.txt"), 2);
    auto k = keeper();
    std::vector<QByteArray> asked;
    std::optional<Snapshot> restored;
    k->offerRestore(
        [&](const Snapshot &s) {
            asked.push_back(s.bytes);
            return s.bytes == "declined" ? RecoveryKeeper::Answer::Discard : RecoveryKeeper::Answer::Restore;
        },
        [&](const Snapshot &s) { restored = s; });
    EXPECT_EQ(asked, (std::vector<QByteArray>{"declined", "restored"}));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->file, QStringLiteral("/r.txt"));

    // The restored snapshot is this instance's own; the declined one is gone;
    // the oldest waits for another start.
    EXPECT_EQ(snapshots().size(), 2);
    SnapshotStore another(folder());
    const auto left = another.orphans();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].snapshot().bytes, QByteArray("oldest"));
}

TEST_F(Keeper, LaterOrASignalDuringTheQuestionKeepsTheSnapshot)
{
    leaveSnapshot("mine", std::nullopt, 1);
    auto k = keeper();
    k->offerRestore([](const Snapshot &) { return RecoveryKeeper::Answer::Later; },
                    [](const Snapshot &) { ADD_FAILURE() << "nothing to restore"; });
    EXPECT_EQ(snapshots().size(), 1);

    // SIGTERM while the box is up: the box's loop ends with no answer given.
    k->offerRestore(
        [&](const Snapshot &) {
            k->keepNow();
            return RecoveryKeeper::Answer::Discard;
        },
        [](const Snapshot &) { ADD_FAILURE() << "nothing to restore"; });
    EXPECT_EQ(snapshots().size(), 1);
}

// A text too large to read before the question is read once it is wanted.
TEST_F(Keeper, ALargeTextIsAskedForByItsHeaderAndRestoredWhole)
{
    const QByteArray text(SnapshotStore::readAtOnceBytes + 1, 'x');
    leaveSnapshot(text, QStringLiteral("/big.txt"), 1);
    auto k = keeper();
    qsizetype asked = -1;
    std::optional<Snapshot> restored;
    k->offerRestore(
        [&](const Snapshot &s) {
            asked = s.bytes.size();
            EXPECT_EQ(s.file, QStringLiteral("/big.txt"));
            return RecoveryKeeper::Answer::Restore;
        },
        [&](const Snapshot &s) { restored = s; });
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->bytes == text);
}

TEST(RestoreQuestion, NamesTheFileOrUntitledAndTheTime)
{
    const QDateTime taken = QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15), Qt::UTC);
    const QString local = taken.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QString named = restoreQuestionText({"x", QStringLiteral("/home/u/文章/post.txt"), taken, std::nullopt});
    EXPECT_TRUE(named.contains(QStringLiteral("/home/u/文章/post.txt"))) << qPrintable(named);
    EXPECT_TRUE(named.contains(local)) << qPrintable(named);
    const QString untitled = restoreQuestionText({"x", std::nullopt, taken, std::nullopt});
    EXPECT_TRUE(untitled.contains(QStringLiteral("未命名"))) << qPrintable(untitled);
}

} // namespace
