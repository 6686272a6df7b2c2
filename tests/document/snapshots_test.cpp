// Snapshots on disk: the file format, the private folder, which instance a
// snapshot belongs to (real flock locks on real files), and the writer
// thread's ordering.
#include "document/snapshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a snapshot with a fixed UTC time, so runs are repeatable; the 250 ms show whether the
// format keeps milliseconds. Only the minute varies, which lets a test decide which snapshot is
// newer; it must stay within 0 to 59 for the time to be valid.
Snapshot snapshot(QByteArray bytes, std::optional<QString> file, int minute = 0)
{
    return {std::move(bytes), std::move(file), QDateTime(QDate(2026, 12, 16), QTime(8, minute, 5, 250), Qt::UTC), std::nullopt};
}

// A file that cannot be opened yields a marker text instead of empty bytes, so a missing file
// cannot pass for an empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Uses lstat, so a link reports its own mode and not its target's. The mask keeps the setuid,
// setgid and sticky bits too, so a stray one fails the comparison. A failed lstat gives 0, which
// equals none of the modes expected here.
unsigned modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// --- the format ----------------------------------------------------------------

struct FormatRow
{
    // Also becomes the gtest case name through the lambda in the instantiation, so it must be
    // unique and made of letters, digits or underscores.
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
    // Stops here on a failed parse, because the lines below dereference the optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes, s.bytes);
    EXPECT_EQ(back->file, s.file);
    EXPECT_EQ(back->taken, s.taken);
    EXPECT_EQ(back->format, s.format);
}

Snapshot withForm(Snapshot s, DocumentFormat f)
{
    s.format = f;
    return s;
}

// Texts with a NUL in them pass an explicit length, since QByteArray would otherwise stop at the
// NUL. In the UTF-16 row the four bytes are FE FF 00 61: the mark and then one letter "a". The
// rows without withForm leave the format unset, so both the absent and the present form are
// covered.
INSTANTIATE_TEST_SUITE_P(
    Rows, SnapshotFormat,
    ::testing::Values(
        FormatRow{"EmptyUntitled", snapshot({}, std::nullopt)},
        // Big5 甲 乙 with CR LF, a NUL and a byte that looks like the header's end.
        FormatRow{"BinaryText", snapshot(QByteArray("\xA5\xD2\r\n\xA4\x41\0\n\nbytes 3\n", 15), std::nullopt)},
        FormatRow{"PathWithNewlineAndPercent",
                  snapshot("x", QStringLiteral("/home/u/文章/a\nb%20c.txt"))},
        FormatRow{"EmptyTextOfAFile", snapshot({}, QStringLiteral("/tmp/post.txt"))},
        FormatRow{"Big5Form", withForm(snapshot("\xA5\xD2\r\n", std::nullopt), {})},
        FormatRow{"Utf8WithMarkAndLf", withForm(snapshot("\xEF\xBB\xBFplain\n", std::nullopt), {Encoding::Utf8, true, true})},
        FormatRow{"Utf16BE", withForm(snapshot(QByteArray("\xFE\xFF\0a", 4), QStringLiteral("/p")), {Encoding::Utf16BE, true, false})}),
    [](const auto &info) { return std::string(info.param.what); });

// Each row damages one valid snapshot in a single place, so a rejection can be put down to that
// change.
TEST(SnapshotFormat, RejectsWhatIsNoWholeSnapshot)
{
    const QByteArray good = encodeSnapshot(snapshot("hello", QStringLiteral("/p")));
    // Proves that the undamaged bytes do parse; without this, a parser that refused everything
    // would pass all the rows.
    ASSERT_TRUE(parseSnapshot(good));
    // The replace calls rely on the encoder's exact wording. If that wording changes, a replace
    // finds nothing, the row stays valid and its expectation fails, so the rows must be changed
    // together with the format. For the sizes: the header says 5 for "hello", so one byte short
    // leaves 4, one more leaves 6, and the header alone leaves 0.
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
        {"an unknown form", QByteArray(good).replace("bytes 5", "form latin1\nbytes 5")},
        {"a form word twice", QByteArray(good).replace("bytes 5", "form utf-8 lf lf\nbytes 5")},
        {"Big5 with a mark", QByteArray(good).replace("bytes 5", "form big5 bom\nbytes 5")},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(parseSnapshot(row.data)) << row.what;
}

// The state folder from XDG_STATE_HOME, else from the home folder: HOME when
// it is an absolute path, else the password database's (never "/").
TEST(SnapshotFolder, FollowsXdgStateHomeThenTheHomeFolder)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The guard below uses that difference to unset or set each variable again.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME"), savedHome = qgetenv("HOME");
    // The environment is shared by the whole process, so it is put back even when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] : {std::pair{"XDG_STATE_HOME", savedState}, std::pair{"HOME", savedHome}})
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    });
    const passwd *user = ::getpwuid(::geteuid());
    ASSERT_TRUE(user && user->pw_dir);
    // getpwuid returns static storage that a later call may overwrite, so the path is copied
    // before defaultSnapshotFolder runs.
    const QString fromPasswd = QFile::decodeName(user->pw_dir) + QStringLiteral("/.local/state/plumora");
    const struct
    {
        const char *state; // nullptr: unset
        const char *home;
        // Expected result. An absolute XDG_STATE_HOME gets only the program folder appended, while
        // a home folder gets .local/state in between. A relative or empty value counts as unset,
        // for both variables.
        QString folder;
    } rows[] = {
        {"/somewhere/state", "/home/writer", QStringLiteral("/somewhere/state/plumora")},
        {"/somewhere/state", nullptr, QStringLiteral("/somewhere/state/plumora")},
        {"relative/state", "/home/writer", QStringLiteral("/home/writer/.local/state/plumora")},
        {"", "/home/writer", QStringLiteral("/home/writer/.local/state/plumora")},
        {nullptr, "/home/writer", QStringLiteral("/home/writer/.local/state/plumora")},
        {nullptr, nullptr, fromPasswd},
        {nullptr, "", fromPasswd},
        {nullptr, "relative/home", fromPasswd},
    };
    for (const auto &row : rows) {
        row.state ? qputenv("XDG_STATE_HOME", row.state) : qunsetenv("XDG_STATE_HOME");
        row.home ? qputenv("HOME", row.home) : qunsetenv("HOME");
        // Compared as std::string so that gtest prints a readable path on failure.
        EXPECT_EQ(defaultSnapshotFolder().toStdString(), row.folder.toStdString())
            << "XDG_STATE_HOME " << (row.state ? row.state : "unset") << ", HOME " << (row.home ? row.home : "unset");
    }
}

// --- the store -----------------------------------------------------------------

class Store : public ::testing::Test
{
protected:
    // Neither this folder nor its parent "state" exists when a test begins, so the first write has
    // to create both.
    QString folder() const { return root.filePath(QStringLiteral("state/plumora")); }
    // Hidden entries are listed too, so a leftover with a leading dot would still be counted.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // Fresh for each test, and deleted with its contents when the fixture goes.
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
    // Only the parent is created, so that the last part of the path is free to be the link.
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
    // The second write replaces the first under the same name; a file for each write would give
    // three entries here.
    EXPECT_EQ(files().size(), 2) << qPrintable(files().join(u' ')); // the snapshot and its lock
    store.remove();
    EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(u' '));
}

// A flock lock belongs to the open file description, not to the process. Two stores in this one
// process therefore exclude each other just as two running programs would, and destroying a store
// stands for the end of an instance.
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
    // The returned vector is a temporary, so its locks are released again at the end of this
    // statement.
    EXPECT_EQ(second.orphans().size(), 1u);
}

// Written neither in rising nor in falling order, so the expected sequence cannot come from the
// order of writing.
TEST_F(Store, NewestFirst)
{
    // Each store is a temporary that ends with its statement, which leaves three separate
    // snapshots whose locks are free.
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
    // Orphans come newest first, so index 0 is "restored" (minute 2) and index 1 is "declined"
    // (minute 1). Both are moved, since an orphan carries the lock that goes with its files.
    restoring->adopt(std::move(found[0]));
    restoring->discard(std::move(found[1]));
    // The adopted snapshot is this instance's own now: held, and rewritten in
    // place; of the declined one nothing is left.
    EXPECT_EQ(parseSnapshot(readAll(restoring->ownPath()))->bytes, QByteArray("restored"));
    // The adopted snapshot and its lock; the declined pair is gone, and adopting made no second
    // copy.
    EXPECT_EQ(files().size(), 2) << qPrintable(files().join(u' '));
    SnapshotStore other(folder());
    EXPECT_TRUE(other.orphans().empty());

    ASSERT_TRUE(restoring->write(snapshot("restored and edited", QStringLiteral("/p.txt"), 3)));
    restoring.reset(); // killed again before saving
    // Each call looks at the folder anew, so the same store that found nothing above now sees the
    // released snapshot. Finding exactly one also shows that the edited text replaced the adopted
    // file.
    found = other.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snapshot().bytes, QByteArray("restored and edited"));
}

TEST_F(Store, LeftoversOfKilledWritesGoUnreadableSnapshotsStay)
{
    SnapshotStore(folder()).write(snapshot("good", std::nullopt));
    const QDir dir(folder());
    // The file is closed when the lambda returns, so its bytes are on disk before the scan. A
    // failed ASSERT leaves only the lambda, not the test.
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
    // Put aside, where no later start reads it again.
    EXPECT_FALSE(dir.exists(QStringLiteral("97-deadbeef.snapshot")));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("unreadable/97-deadbeef.snapshot"))), QByteArray("not a snapshot"));
}

// --- what a start finds in the folder ---------------------------------------------

// A start's look at the folder, in a child process: the sizes of what it
// offers and of the text it read with them ("size/read" each), or why it
// failed: still running at the deadline, or grown past the memory bound.
struct StartOutcome
{
    QString offered;
    QString failure;
};

// Reads the resident size from Linux procfs. A line such as "VmRSS:   5120 kB" loses its
// 6-character label, is trimmed to "5120 kB" and gives 5120. A process that is gone, or has ended
// and has no such line, gives 0, which can never exceed the memory bound.
qint64 residentKb(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Runs the scan in a forked child because a blocked open or an endless read could not be stopped
// from inside the test. The child reports through a pipe while the parent polls for its end, its
// memory and the deadline.
StartOutcome startInChild(const QString &folder)
{
    int out[2];
    if (::pipe(out) != 0)
        return {{}, QStringLiteral("no pipe")};
    // Taken before the fork: the child starts as a copy of this process, so only growth beyond
    // this size counts against it.
    const qint64 baseKb = residentKb(::getpid());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        SnapshotStore store(folder);
        QByteArray report;
        // Gives the stated size and the bytes actually loaded, such as "10/10 " for a short text
        // read at once and "2147483648/0 " for one offered without its text.
        for (const SnapshotStore::Orphan &o : store.orphans())
            report += QByteArray::number(o.size()) + '/' + QByteArray::number(o.snapshot().bytes.size()) + ' ';
        // The report is far smaller than a pipe's buffer, so the write does not wait for a reader.
        // _exit then ends the child without running the exit handlers and stream flushes copied
        // from the test process.
        const bool sent = ::write(out[1], report.constData(), report.size()) == report.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    QElapsedTimer clock;
    clock.start();
    StartOutcome outcome;
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs, so the loop goes on to the two
        // limits and sleeps 2 ms before the next look.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                outcome.failure = QStringLiteral("the start failed");
            break;
        }
        // Both sides are in kB: 256 * 1024 = 262144 kB is 256 MB, far below the 2 GB files in the
        // rows, so loading one whole is caught on the way.
        if (residentKb(pid) > baseKb + 256 * 1024)
            outcome.failure = QStringLiteral("memory grew past 256 MB");
        else if (clock.elapsed() > 5000)
            outcome.failure = QStringLiteral("still blocked after 5 s");
        // SIGKILL ends the child wherever it is stuck, and the blocking wait after it reaps the
        // process so that no zombie stays.
        if (!outcome.failure.isEmpty()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(2000);
    }
    char buffer[4096];
    // Read only after the child has ended. The parent's own write end is closed by then, so a
    // child that wrote nothing gives end of file instead of a wait without end.
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    ::close(out[0]);
    if (n > 0)
        outcome.offered = QString::fromLatin1(buffer, n).trimmed();
    return outcome;
}

struct EntryRow
{
    const char *what;
    // Creates the thing under test at entry. The second path lies outside the state folder, for a
    // link's target.
    std::function<void(const QString &entry, const QString &elsewhere)> make;
    const char *offered; // "size/read" of each offered snapshot
    // Whether the entry must end up in "unreadable" instead of staying where it was.
    bool putAside;
};

class StateFolderEntry : public ::testing::TestWithParam<EntryRow>
{
protected:
    QTemporaryDir root;
};

// A size of 0 or more sets the total length of the file, not an addition to bytes; the part never
// written reads as zeros.
void makeFile(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    if (size >= 0) { // sparse: no disk used for the rest
        ASSERT_EQ(::ftruncate(f.handle(), size), 0);
    }
}

// The cast comes before the shift because 2 << 30 does not fit in a 32-bit int. The value is
// 2147483648.
constexpr qint64 k2GB = qint64(2) << 30;

TEST_P(StateFolderEntry, NeverBlocksNorFloodsTheStart)
{
    const EntryRow &row = GetParam();
    const QString folder = root.filePath(QStringLiteral("plumora"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString name = QStringLiteral("50-0000abcd.snapshot");
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.snapshot"));
    row.make(folder + u'/' + name, elsewhere);

    const StartOutcome start = startInChild(folder);
    EXPECT_EQ(start.failure, QString());
    EXPECT_EQ(start.offered, QString::fromLatin1(row.offered));
    const QDir dir(folder);
    // exists() follows links and is false for a dangling one, so the link itself is asked for as
    // well.
    auto there = [&](const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); };
    EXPECT_EQ(there(dir.filePath(QStringLiteral("unreadable/") + name)), row.putAside);
    // Put aside once: the next start finds nothing of it.
    EXPECT_EQ(there(dir.filePath(name)), !row.putAside);
    if (row.putAside) {
        // A second scan shows that "unreadable" is not searched; an entry found there would be
        // offered or would stall this start too.
        const StartOutcome again = startInChild(folder);
        EXPECT_EQ(again.failure, QString());
        EXPECT_EQ(again.offered, QString());
    }
    // What a link pointed at is left as it was.
    if (QFile::exists(elsewhere)) {
        EXPECT_TRUE(parseSnapshot(readAll(elsewhere)));
    }
}

// Takes a header from the real encoder and swaps in its own byte count, so a row can claim any
// size without holding that much text. The cut is at the first "bytes ", so the path used here
// must not contain that word.
QByteArray validHeader(qint64 size)
{
    const QByteArray whole = encodeSnapshot(snapshot({}, QStringLiteral("/home/u/post.txt")));
    return whole.left(whole.indexOf("bytes ")) + "bytes " + QByteArray::number(size) + "\n\n";
}

// The entries fail in different ways when handled carelessly: opening a FIFO that has no writer
// blocks until the deadline, /dev/zero never ends, and the 2 GB files would pass the memory bound.
// The claimed-size row states 2 GB but holds 10 bytes of text.
INSTANTIATE_TEST_SUITE_P(
    Rows, StateFolderEntry,
    ::testing::Values(
        EntryRow{"Fifo", [](const QString &e, const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(e).constData(), 0600), 0); },
                 "", true},
        EntryRow{"LinkToDevZero", [](const QString &e, const QString &) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), e)); },
                 "", true},
        EntryRow{"LinkToARealSnapshot",
                 [](const QString &e, const QString &elsewhere) {
                     // The target is a valid snapshot, so the entry can be refused only for being
                     // a link, not for its content.
                     makeFile(elsewhere, encodeSnapshot(snapshot("linked", std::nullopt)));
                     ASSERT_TRUE(QFile::link(elsewhere, e));
                 },
                 "", true},
        EntryRow{"Folder", [](const QString &e, const QString &) { ASSERT_TRUE(QDir().mkdir(e)); }, "", true},
        EntryRow{"TruncatedHeader",
                 [](const QString &e, const QString &) { makeFile(e, "PLUMORA-SNAPSHOT 1\ntaken 2026-12-16T08:0"); }, "",
                 true},
        EntryRow{"HeaderClaimsMoreThanTheFile",
                 [](const QString &e, const QString &) { makeFile(e, validHeader(k2GB) + "short text"); }, "", true},
        EntryRow{"HugeSparseGarbage", [](const QString &e, const QString &) { makeFile(e, {}, k2GB); }, "", true},
        EntryRow{"SmallGarbage", [](const QString &e, const QString &) { makeFile(e, "\x01\x02 no snapshot"); }, "",
                 true},
        // Offered on its header alone; its text is read once it is wanted.
        EntryRow{"HugeSparseValid",
                 [](const QString &e, const QString &) {
                     const QByteArray header = validHeader(k2GB);
                     // Exactly the header plus the stated 2 GB, so the sizes agree and the
                     // snapshot counts as whole, though nearly all of it is a hole.
                     makeFile(e, header, header.size() + k2GB);
                 },
                 "2147483648/0", false},
        EntryRow{"Valid", [](const QString &e, const QString &) { makeFile(e, encodeSnapshot(snapshot("valid text", std::nullopt))); },
                 "10/10", false}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(Store, ALargeTextIsReadOnlyWhenWanted)
{
    // Ten bytes over the limit for reading at once, so the text is just large enough to be left
    // out.
    const QByteArray text(SnapshotStore::readAtOnceBytes + 10, 'x');
    SnapshotStore(folder()).write(snapshot(text, std::nullopt));
    SnapshotStore starting(folder());
    std::vector<SnapshotStore::Orphan> found = starting.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size(), text.size());
    EXPECT_TRUE(found[0].snapshot().bytes.isEmpty());
    ASSERT_TRUE(found[0].readText());
    // Compared inside EXPECT_TRUE, so a failure does not print two very long texts.
    EXPECT_TRUE(found[0].snapshot().bytes == text);
}

// --- what killed writers leave behind -----------------------------------------------

// A state folder that is a link is not the user's private folder: nothing is
// read, written or deleted through it.
TEST_F(Store, AFolderThatIsALinkIsNeitherReadNorWrittenNorDeletedIn)
{
    const QString target = root.filePath(QStringLiteral("elsewhere"));
    // Written through the real path, so the target holds a genuine orphan that a scan through the
    // link would find.
    SnapshotStore(target).write(snapshot("left in the target", std::nullopt));
    const QStringList before = QDir(target).entryList(QDir::Files);
    ASSERT_EQ(before.size(), 2); // a snapshot and its lock
    QDir().mkpath(root.filePath(QStringLiteral("state")));
    ASSERT_TRUE(QFile::link(target, folder()));

    SnapshotStore starting(folder());
    EXPECT_TRUE(starting.orphans().empty());
    EXPECT_FALSE(starting.write(snapshot("new", std::nullopt)));
    starting.remove();
    EXPECT_EQ(QDir(target).entryList(QDir::Files), before);
    // An orphan found while the folder was real is not deleted through a
    // link put in its place later.
    QFile::remove(folder());
    ASSERT_TRUE(QDir().rename(target, folder()));
    // The store is a temporary and ends here, but its orphan lives on. The discard below is
    // therefore the static form, which is told the folder.
    std::vector<SnapshotStore::Orphan> found = SnapshotStore(folder()).orphans();
    ASSERT_EQ(found.size(), 1u);
    // The swap happens while the orphan is still held, so a folder checked only during the scan
    // would not be enough.
    ASSERT_TRUE(QDir().rename(folder(), target));
    ASSERT_TRUE(QFile::link(target, folder()));
    SnapshotStore::discard(std::move(found[0]), folder());
    EXPECT_EQ(QDir(target).entryList(QDir::Files), before);
}

// Real child processes write snapshots; one is killed with SIGKILL in the
// middle of its second snapshot, another is held in the middle of one.
TEST_F(Store, AKilledWritersTemporaryGoesARunningWritersStays)
{
    // The child writes its first snapshot, then is killed (or stops) once
    // its second is written to a temporary file, before the rename.
    auto writeInChild = [&](bool killed) {
        int ready[2];
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
        // return the pid.
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            SnapshotStore store(folder());
            store.write(snapshot("first", std::nullopt, 1));
            // Set after the first write, so that one completes and only the second is caught
            // between its temporary file and the rename. The hook is set in the child's own memory
            // and does not reach the test process.
            fileio::testing::beforeRename = [&](const QByteArray &) {
                if (killed)
                    ::kill(::getpid(), SIGKILL);
                (void)!::write(ready[1], "r", 1);
                for (;;)
                    ::pause(); // a writer still at work, until the test ends it
            };
            store.write(snapshot("second", std::nullopt, 2));
            ::_exit(0);
        }
        ::close(ready[1]);
        if (killed) {
            // Waiting for the end matters for more than the status: the kernel drops the dead
            // writer's lock, so the scan that follows finds it free.
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            char c = 0;
            // Blocks until the child is inside its second write, so the scan cannot come too
            // early.
            EXPECT_EQ(::read(ready[0], &c, 1), 1);
        }
        ::close(ready[0]);
        return pid;
    };
    writeInChild(true);
    const pid_t running = writeInChild(false);
    // The held child pauses forever, so it is killed and reaped however the test ends.
    const auto endRunning = qScopeGuard([&] {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    });
    const QStringList temps = QDir(folder()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
    // One from each child; otherwise the check for a single survivor below would prove nothing.
    ASSERT_EQ(temps.size(), 2) << qPrintable(temps.join(u' '));

    SnapshotStore starting(folder());
    const std::vector<SnapshotStore::Orphan> found = starting.orphans();
    // The running writer has a whole "first" snapshot as well, but its lock is held, so it is not
    // offered.
    ASSERT_EQ(found.size(), 1u); // the killed writer's last whole snapshot
    EXPECT_EQ(found[0].snapshot().bytes, QByteArray("first"));
    const QStringList left = QDir(folder()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' '));
    // Temporary names begin with the writer's pid, which tells that the survivor is the running
    // child's.
    EXPECT_TRUE(left[0].startsWith(QString::number(running) + u'-')) << qPrintable(left[0]);
}

// --- the writer ------------------------------------------------------------------

// A request whose bytes are made only when the test lets them: the writer
// thread is held in the middle of a write.
struct HeldRequest
{
    std::promise<void> release;
    // Initialised from release, so it must be declared after it.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};

    // The callable keeps a pointer to this object. The tests declare it after the writer, so it is
    // destroyed first, and they flush before the end of their scope so that no request still uses
    // it.
    SnapshotWriter::Request request(QByteArray bytes)
    {
        return {[this, bytes] {
                    // Set before the wait, so once a test sees it, the writer has taken this
                    // request and it is no longer in the queue.
                    started = true;
                    released.wait();
                    return bytes;
                },
                std::nullopt, QDateTime::currentDateTimeUtc(), {}};
    }
};

// A request that is ready at once. The counter, if given, goes up each time the bytes are made,
// and it must outlive the request.
SnapshotWriter::Request plain(QByteArray bytes, std::atomic<int> *made = nullptr)
{
    return {[bytes, made] {
                if (made)
                    ++*made;
                return bytes;
            },
            std::nullopt, QDateTime::currentDateTimeUtc(), {}};
}

void waitFor(const std::atomic<bool> &flag)
{
    while (!flag)
        std::this_thread::yield();
}

TEST_F(Store, WriterKeepsOnlyTheNewestOfQueuedRequests)
{
    SnapshotStore store(folder());
    // Declared after the store, so it is destroyed before the store it works on.
    SnapshotWriter writer(store);
    HeldRequest held;
    writer.post(held.request("first"));
    // Without this wait the first request might still be queued and be superseded itself, and the
    // writer would not be busy while the next two arrive.
    waitFor(held.started);
    std::atomic<int> made{0};
    writer.post(plain("superseded", &made));
    writer.post(plain("newest", &made));
    // Released only after both posts, so the two requests were waiting side by side.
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
    // At this point one write is in progress, one is queued and a removal follows both. Neither
    // text may be on disk after the flush, whichever of them the writer still handled.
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
    // Gives the queued request its chance to run, so the check below would notice it overwriting
    // the newer text.
    writer.flush();
    EXPECT_EQ(parseSnapshot(readAll(store.ownPath()))->bytes, QByteArray("at the signal"));
}

} // namespace
