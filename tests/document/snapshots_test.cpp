// Snapshots on disk: the file format, the private folder, which instance a
// snapshot belongs to (real flock locks on real files), and the writer
// thread's ordering.
#include "document/snapshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/stat.h>

namespace {

Snapshot snapshot(QByteArray bytes, std::optional<QString> file, int minute = 0)
{
    return {std::move(bytes), std::move(file), QDateTime(QDate(2026, 12, 16), QTime(8, minute, 5, 250), Qt::UTC)};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

unsigned modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// --- the format ----------------------------------------------------------------

struct FormatRow
{
    const char *what;
    Snapshot s;
};

class SnapshotFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(SnapshotFormat, ComesBackWhole)
{
    const Snapshot &s = GetParam().s;
    const std::optional<Snapshot> back = parseSnapshot(encodeSnapshot(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes, s.bytes);
    EXPECT_EQ(back->file, s.file);
    EXPECT_EQ(back->taken, s.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SnapshotFormat,
    ::testing::Values(
        FormatRow{"EmptyUntitled", snapshot({}, std::nullopt)},
        // Big5 甲 乙 with CR LF, a NUL and a byte that looks like the header's end.
        FormatRow{"BinaryText", snapshot(QByteArray("\xA5\xD2\r\n\xA4\x41\0\n\nbytes 3\n", 15), std::nullopt)},
        FormatRow{"PathWithNewlineAndPercent",
                  snapshot("x", QStringLiteral("/home/u/文章/a\nb%20c.txt"))},
        FormatRow{"EmptyTextOfAFile", snapshot({}, QStringLiteral("/tmp/post.txt"))}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(SnapshotFormat, RejectsWhatIsNoWholeSnapshot)
{
    const QByteArray good = encodeSnapshot(snapshot("hello", QStringLiteral("/p")));
    ASSERT_TRUE(parseSnapshot(good));
    const struct
    {
        const char *what;
        QByteArray data;
    } rows[] = {
        {"one byte short", good.chopped(1)},
        {"one byte more", good + "!"},
        {"header only", good.left(good.indexOf("\n\n") + 2)},
        {"another format", QByteArray(good).replace("SNAPSHOT 1", "SNAPSHOT 9")},
        {"size not a number", QByteArray(good).replace("bytes 5", "bytes x")},
        {"no time", QByteArray(good).replace("taken 2026", "taken xxxx")},
        {"empty file", QByteArray()},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(parseSnapshot(row.data)) << row.what;
}

TEST(SnapshotFolder, FollowsXdgStateHome)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(defaultSnapshotFolder(), QStringLiteral("/somewhere/state/plumora"));
    qputenv("XDG_STATE_HOME", "relative/state"); // not absolute: ignored
    EXPECT_EQ(defaultSnapshotFolder(), QDir::homePath() + QStringLiteral("/.local/state/plumora"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(defaultSnapshotFolder(), QDir::homePath() + QStringLiteral("/.local/state/plumora"));
    if (!saved.isNull())
        qputenv("XDG_STATE_HOME", saved);
}

// --- the store -----------------------------------------------------------------

class Store : public ::testing::Test
{
protected:
    QString folder() const { return root.filePath(QStringLiteral("state/plumora")); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir root;
};

TEST_F(Store, FolderAndFilesArePrivate)
{
    SnapshotStore store(folder());
    ASSERT_TRUE(store.write(snapshot("secret", std::nullopt)));
    EXPECT_EQ(modeOf(folder()), 0700u);
    for (const QString &name : files())
        EXPECT_EQ(modeOf(folder() + u'/' + name), 0600u) << qPrintable(name);
    EXPECT_EQ(parseSnapshot(readAll(store.ownPath()))->bytes, QByteArray("secret"));

    // A folder made open by someone else is closed again before the next write.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_TRUE(store.write(snapshot("again", std::nullopt)));
    EXPECT_EQ(modeOf(folder()), 0700u);
}

TEST_F(Store, NeverWritesThroughALinkInTheFolderPlace)
{
    QDir().mkpath(root.filePath(QStringLiteral("state")));
    QDir().mkpath(root.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("elsewhere")), folder()));
    SnapshotStore store(folder());
    EXPECT_FALSE(store.write(snapshot("secret", std::nullopt)));
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

TEST_F(Store, RemoveLeavesNothingBehind)
{
    SnapshotStore store(folder());
    ASSERT_TRUE(store.write(snapshot("a", std::nullopt)));
    ASSERT_TRUE(store.write(snapshot("b", std::nullopt)));
    EXPECT_EQ(files().size(), 2) << qPrintable(files().join(u' ')); // the snapshot and its lock
    store.remove();
    EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(u' '));
}

TEST_F(Store, OnlySnapshotsOfEndedInstancesAreOffered)
{
    auto running = std::make_unique<SnapshotStore>(folder());
    ASSERT_TRUE(running->write(snapshot("still typing", std::nullopt)));
    SnapshotStore starting(folder());
    EXPECT_TRUE(starting.orphans().empty()); // its lock is held

    running.reset(); // the instance ends; its snapshot stays
    std::vector<SnapshotStore::Orphan> found = starting.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snapshot().bytes, QByteArray("still typing"));

    // While one start considers it, a second start does not offer it too.
    SnapshotStore second(folder());
    EXPECT_TRUE(second.orphans().empty());
    found.clear(); // decided later: offered again
    EXPECT_EQ(second.orphans().size(), 1u);
}

TEST_F(Store, NewestFirst)
{
    for (const auto &[text, minute] : {std::pair{"middle", 20}, std::pair{"oldest", 10}, std::pair{"newest", 30}})
        SnapshotStore(folder()).write(snapshot(text, std::nullopt, minute));
    SnapshotStore starting(folder());
    std::vector<QByteArray> order;
    for (const auto &o : starting.orphans())
        order.push_back(o.snapshot().bytes);
    EXPECT_EQ(order, (std::vector<QByteArray>{"newest", "middle", "oldest"}));
}

TEST_F(Store, DiscardDeletesAndAdoptKeepsForTheNextStart)
{
    SnapshotStore(folder()).write(snapshot("declined", std::nullopt, 1));
    SnapshotStore(folder()).write(snapshot("restored", QStringLiteral("/p.txt"), 2));

    auto restoring = std::make_unique<SnapshotStore>(folder());
    std::vector<SnapshotStore::Orphan> found = restoring->orphans();
    ASSERT_EQ(found.size(), 2u);
    restoring->adopt(std::move(found[0]));
    restoring->discard(std::move(found[1]));
    // The adopted snapshot is this instance's own now: held, and rewritten in
    // place; of the declined one nothing is left.
    EXPECT_EQ(parseSnapshot(readAll(restoring->ownPath()))->bytes, QByteArray("restored"));
    EXPECT_EQ(files().size(), 2) << qPrintable(files().join(u' '));
    SnapshotStore other(folder());
    EXPECT_TRUE(other.orphans().empty());

    ASSERT_TRUE(restoring->write(snapshot("restored and edited", QStringLiteral("/p.txt"), 3)));
    restoring.reset(); // killed again before saving
    found = other.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snapshot().bytes, QByteArray("restored and edited"));
}

TEST_F(Store, LeftoversOfKilledWritesGoUnreadableSnapshotsStay)
{
    SnapshotStore(folder()).write(snapshot("good", std::nullopt));
    const QDir dir(folder());
    auto put = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    put(QStringLiteral("99-deadbeef.tmp-Ab12Cd"), "half a snaps"); // killed during a write
    put(QStringLiteral("98-deadbeef.lock"), {});                    // killed before its first snapshot
    put(QStringLiteral("97-deadbeef.snapshot"), "not a snapshot");  // damaged by someone else

    SnapshotStore starting(folder());
    const std::vector<SnapshotStore::Orphan> found = starting.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snapshot().bytes, QByteArray("good"));
    EXPECT_FALSE(dir.exists(QStringLiteral("99-deadbeef.tmp-Ab12Cd")));
    EXPECT_FALSE(dir.exists(QStringLiteral("98-deadbeef.lock")));
    EXPECT_TRUE(dir.exists(QStringLiteral("97-deadbeef.snapshot")));
}

// --- the writer ------------------------------------------------------------------

// A request whose bytes are made only when the test lets them: the writer
// thread is held in the middle of a write.
struct HeldRequest
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};

    SnapshotWriter::Request request(QByteArray bytes)
    {
        return {[this, bytes] {
                    started = true;
                    released.wait();
                    return bytes;
                },
                std::nullopt, QDateTime::currentDateTimeUtc()};
    }
};

SnapshotWriter::Request plain(QByteArray bytes, std::atomic<int> *made = nullptr)
{
    return {[bytes, made] {
                if (made)
                    ++*made;
                return bytes;
            },
            std::nullopt, QDateTime::currentDateTimeUtc()};
}

void waitFor(const std::atomic<bool> &flag)
{
    while (!flag)
        std::this_thread::yield();
}

TEST_F(Store, WriterKeepsOnlyTheNewestOfQueuedRequests)
{
    SnapshotStore store(folder());
    SnapshotWriter writer(store);
    HeldRequest held;
    writer.post(held.request("first"));
    waitFor(held.started);
    std::atomic<int> made{0};
    writer.post(plain("superseded", &made));
    writer.post(plain("newest", &made));
    held.release.set_value();
    writer.flush();
    EXPECT_EQ(made, 1); // the superseded text was never even converted
    EXPECT_EQ(parseSnapshot(readAll(store.ownPath()))->bytes, QByteArray("newest"));
}

TEST_F(Store, AQueuedWriteNeverComesBackAfterARemoval)
{
    SnapshotStore store(folder());
    SnapshotWriter writer(store);
    HeldRequest held;
    writer.post(held.request("typing"));
    waitFor(held.started);
    writer.post(plain("more typing"));
    writer.postRemove(); // saved meanwhile
    held.release.set_value();
    writer.flush();
    EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(u' '));
}

TEST_F(Store, WriteNowWinsOverTheWriteInProgress)
{
    SnapshotStore store(folder());
    SnapshotWriter writer(store);
    HeldRequest held;
    writer.post(held.request("older"));
    waitFor(held.started);
    writer.post(plain("queued"));
    // The signal path writes on its own thread while the older write runs.
    auto now = std::async(std::launch::async, [&] { return writer.writeNow(snapshot("at the signal", std::nullopt)); });
    held.release.set_value();
    EXPECT_TRUE(now.get());
    writer.flush();
    EXPECT_EQ(parseSnapshot(readAll(store.ownPath()))->bytes, QByteArray("at the signal"));
}

} // namespace
