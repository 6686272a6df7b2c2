#include "document/snapshots.h"
#include "document/fileio.h"
#include "document/textfile.h"
#include "support/indexcheck.h"
#include "text/codepage.h"
#include "text/editorarea.h"
#include "text/errors.h"
#include "support/files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <grp.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray big5(const QString &s) { return cp950::fromUnicode(s); }

struct stat statOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// The message of the PlumoraError that f raises, or "<none>".
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PlumoraError &e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

// User ids that no account on the machine has.
constexpr uid_t kOwner = 54321;
constexpr uid_t kOtherUser = 54322;

// Runs f in a child process with the given user and group id (when the test
// runs as root; otherwise as the user running it) and gives f's exit code,
// or 128 + the signal that ended the child.
int inChildAs(uid_t uid, const std::function<int()> &f)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(100);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TextFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e.resize(400, 300);
        // Other users' children must reach the files of the test.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    }
    void TearDown() override
    {
        textfile::testing::afterBlockRead = nullptr;
        fileio::testing::beforeRename = nullptr;
    }
    EditorArea e;
    QTemporaryDir dir;
};

} // namespace

TEST_F(TextFile, FilesKeepTheirBytes)
{
    const QString path = dir.filePath("post.txt");
    e.setText(big5(QStringLiteral("甲\r\n乙")));
    textfile::save(e, path);
    EXPECT_EQ(readFile(path), QByteArray("\xA5\xD2\r\n\xA4\x41"));

    // Random bytes, NULs and invalid sequences included, come back unchanged.
    std::mt19937 rng(950);
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i) {
        const char c = static_cast<char>(rng());
        if (c == '\r' || c == '\n')
            bytes.append("\r\n");
        else
            bytes.append(c);
    }
    const QString raw = dir.filePath("random.bin");
    writeFile(raw, bytes);
    textfile::load(e, raw);
    EXPECT_FALSE(e.isModified());
    expectIndexMatchesText(e);
    const QString again = dir.filePath("again.bin");
    textfile::save(e, again);
    EXPECT_TRUE(readFile(again) == bytes);
    EXPECT_EQ(textfile::savedBytes(e), bytes);
}

TEST_F(TextFile, LoadingTurnsEveryLineEndIntoCrLf)
{
    const QString path = dir.filePath("mixed.txt");
    writeFile(path, "a\nb\rc\r\nd");
    textfile::load(e, path);
    EXPECT_EQ(e.text(), QByteArray("a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(e.lineCount(), 4);
}

TEST_F(TextFile, FileErrorsCarryTheProgramsMessages)
{
    const QString missing = dir.filePath("none.txt");
    EXPECT_EQ(errorOf([&] { textfile::load(e, missing); }), "Cannot open file " + missing);
    EXPECT_EQ(errorOf([&] { textfile::load(e, dir.path()); }), "Cannot open file " + dir.path());
    const QString noFolder = dir.filePath("no/such/folder.txt");
    EXPECT_EQ(errorOf([&] { textfile::save(e, noFolder); }), "Cannot create file " + noFolder);
}

// A file that gets shorter while it is read: the load fails as a file that
// cannot be read, and the editor keeps what it had.
TEST_F(TextFile, AFileThatShrinksWhileLoadingLeavesTheEditorAsItWas)
{
    const QString path = dir.filePath("shrinking.txt");
    writeFile(path, QByteArray(20 << 20, 'x'));
    e.setText("keep");
    bool truncated = false;
    textfile::testing::afterBlockRead = [&](qint64) {
        if (!truncated)
            truncated = QFile::resize(path, 4096);
    };
    EXPECT_EQ(errorOf([&] { textfile::load(e, path); }), "Cannot open file " + path);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(e.text(), QByteArray("keep"));
    EXPECT_TRUE(e.isModified());
}

// Without the program ignoring SIGXFSZ, a write past the file-size limit
// ends the process. Run in a child whose disposition is the default one.
TEST_F(TextFile, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram)
{
    const QString path = dir.filePath("limited.txt");
    const QByteArray old(100000, 'o');
    writeFile(path, old);
    e.setText(QByteArray(98, 'n').append("\r\n").repeated(30000)); // 3 MB in lines
    const int code = inChildAs(::geteuid(), [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000000, 1000000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return errorOf([&] { textfile::save(e, path); }) == QStringLiteral("Failed to Save Stream") ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << (code > 128 ? "ended by a signal" : "");
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"limited.txt"});
}

TEST_F(TextFile, SavingKeepsHardLinksModeAndSymbolicLinks)
{
    const QString path = dir.filePath("post.txt");
    const QString link = dir.filePath("link.txt");
    writeFile(path, "old");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const ino_t inode = statOf(path).st_ino;
    e.setText("new text");
    textfile::save(e, path);
    EXPECT_EQ(readFile(path), QByteArray("new text"));
    EXPECT_EQ(readFile(link), QByteArray("new text"));
    EXPECT_EQ(statOf(path).st_ino, inode);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);

    // Saved through a symbolic link, the document it names gets the text.
    const QString single = dir.filePath("single.txt");
    const QString symlink = dir.filePath("symlink.txt");
    writeFile(single, "old");
    ::chmod(QFile::encodeName(single).constData(), 0604);
    ASSERT_TRUE(QFile::link(single, symlink));
    textfile::save(e, symlink);
    EXPECT_TRUE(QFileInfo(symlink).isSymLink());
    EXPECT_EQ(readFile(single), QByteArray("new text"));
    EXPECT_EQ(statOf(single).st_mode & 07777, 0604u);
}

// Rewritten in place (the file has a second link), a write that fails half
// way puts the old contents back under both names.
TEST_F(TextFile, AFailedRewriteInPlacePutsTheOldContentsBack)
{
    const QString path = dir.filePath("post.txt");
    const QString link = dir.filePath("link.txt");
    const QByteArray old(3000, 'o');
    writeFile(path, old);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    e.setText(QByteArray(6000, 'n'));
    const int code = inChildAs(::geteuid(), [&] {
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return errorOf([&] { textfile::save(e, path); }) == QStringLiteral("Failed to Save Stream") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(readFile(link), old);
}

// A file of another user stays that user's. As root the new file is given
// the old owner; a user who may write the file but cannot give a file away
// rewrites it in place.
TEST_F(TextFile, SavingKeepsTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users";
    const QString path = dir.filePath("theirs.txt");
    writeFile(path, "old");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kOwner), 0);
    ::chmod(QFile::encodeName(path).constData(), 0666);
    e.setText("by root");
    textfile::save(e, path);
    EXPECT_EQ(readFile(path), QByteArray("by root"));
    EXPECT_EQ(statOf(path).st_uid, kOwner);
    EXPECT_EQ(statOf(path).st_gid, kOwner);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0666u);

    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    e.setText("by another user");
    const int code = inChildAs(kOtherUser, [&] {
        return errorOf([&] { textfile::save(e, path); }) == QStringLiteral("<none>") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), QByteArray("by another user"));
    EXPECT_EQ(statOf(path).st_uid, kOwner);
}

// A writable file in a folder where its user may make no new file. Root may
// write any folder, so as root the save runs in a child under a user id of
// its own (the file's owner).
TEST_F(TextFile, AWritableFileInAFolderWithoutWritePermissionIsSaved)
{
    const QString folder = dir.filePath("closed");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/post.txt";
    writeFile(path, "old");
    const uid_t user = ::geteuid() == 0 ? kOwner : ::geteuid();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    e.setText("new");
    const int code = inChildAs(user, [&] {
        return errorOf([&] { textfile::save(e, path); }) == QStringLiteral("<none>") ? 0 : 1;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), QByteArray("new"));
    EXPECT_EQ(statOf(path).st_uid, user);
    // A file that is not there yet cannot be made there.
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const QString fresh = folder + "/fresh.txt";
    const int freshCode = inChildAs(user, [&] {
        return errorOf([&] { textfile::save(e, fresh); }) == "Cannot create file " + fresh ? 0 : 1;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(freshCode, 0);
}

namespace {

// A save in a real child process that is killed with SIGKILL once the new
// file beside the document is written, before it takes the document's place
// (or, with `hold`, stops there as a save still at work). Gives its pid.
pid_t saveInChild(EditorArea &e, const QString &path, bool hold)
{
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        fileio::testing::beforeRename = [&](const QByteArray &) {
            if (!hold)
                ::kill(::getpid(), SIGKILL);
            (void)!::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        };
        textfile::save(e, path);
        ::_exit(0);
    }
    ::close(ready[1]);
    if (hold) {
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
    } else {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    ::close(ready[0]);
    return pid;
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Sets a file's time back, as if it had been left long ago.
void age(const QString &path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

// A save killed before its rename leaves its full-size new file beside the
// document: the next save removes it, but never the file of a save that
// still runs, nor a file of someone else that merely looks alike.
TEST_F(TextFile, TheNextSaveRemovesWhatAKilledSaveLeftAndOnlyThat)
{
    const QString path = dir.filePath("post.txt");
    writeFile(path, "old");
    writeFile(dir.filePath(".post.txt.backup"), "the user's"); // not ours
    // A save still at work (held before its rename), then one killed there.
    e.setText(QByteArray(1000, 'r'));
    const pid_t running = saveInChild(e, path, true);
    const auto endRunning = qScopeGuard([&] {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    });
    const QStringList held = hiddenFiles(dir.path()).filter(QStringLiteral(".post.txt.plumora-"));
    ASSERT_EQ(held.size(), 1) << qPrintable(hiddenFiles(dir.path()).join(u' '));
    e.setText(QByteArray(300000, 'k'));
    saveInChild(e, path, false);
    QStringList both = hiddenFiles(dir.path()).filter(QStringLiteral(".post.txt.plumora-"));
    ASSERT_EQ(both.size(), 2) << qPrintable(both.join(u' '));
    both.removeOne(held[0]);
    const QString killed = both[0];
    EXPECT_EQ(QFileInfo(dir.filePath(killed)).size(), 300000);
    // Old as they may both be, one is held.
    age(dir.filePath(killed));
    age(dir.filePath(held[0]));

    e.setText("saved");
    textfile::save(e, path);
    EXPECT_EQ(readFile(path), QByteArray("saved"));
    QStringList left = hiddenFiles(dir.path());
    left.sort();
    ASSERT_EQ(left.size(), 2) << qPrintable(left.join(u' '));
    EXPECT_EQ(left[0], QStringLiteral(".post.txt.backup"));
    EXPECT_EQ(left[1], held[0]);
}

// A file with a second hard link is rewritten in place: a real child saving
// 2 MB over 300 KB is killed with SIGKILL at each step of the rewrite, and
// the next start (a fresh look at the snapshot folder) gives the old file
// back untouched or the new text whole.
TEST_F(TextFile, AKillDuringARewriteInPlaceLosesNeitherText)
{
    const QString path = dir.filePath("post.txt");
    const QString link = dir.filePath("link.txt");
    const QString state = dir.filePath("state/plumora");
    using Step = textfile::testing::RewriteStep;
    QByteArray oldText, newText;
    for (int i = 0; oldText.size() < 300000; ++i)
        oldText += "old line " + QByteArray::number(i) + "\r\n";
    for (int i = 0; newText.size() < 2000000; ++i)
        newText += "new line " + QByteArray::number(i) + "\r\n";
    e.setText(newText);
    const struct
    {
        const char *what;
        std::optional<Step> killAt; // none: not killed
        qint64 written;
        bool offered; // the new text is offered back
    } rows[] = {
        {"journal on the disk, file untouched", Step::JournalKept, 0, true},
        {"first block written", Step::BlockWritten, 1 << 20, true},
        // Killed, not cut off: the file holds the text whole, unsynced as it is.
        {"all written, not yet synced", Step::BlockWritten, newText.size(), false},
        {"synced, journal not yet removed", Step::Synced, newText.size(), false},
        {"not killed", std::nullopt, 0, false},
    };
    for (const auto &row : rows) {
        QDir(dir.filePath("state")).removeRecursively();
        QFile::remove(path);
        QFile::remove(link);
        writeFile(path, oldText);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        const int code = inChildAs(::geteuid(), [&] {
            textfile::setJournalFolder(state);
            textfile::testing::duringRewrite = [&](Step step, qint64 written) {
                if (step == row.killAt && written == row.written)
                    ::kill(::getpid(), SIGKILL);
            };
            textfile::save(e, path);
            return 0;
        });
        EXPECT_EQ(code, row.killAt ? 128 + SIGKILL : 0) << row.what;
        const QByteArray now = readFile(path);
        EXPECT_EQ(readFile(link), now) << row.what;

        SnapshotStore next(state);
        std::vector<SnapshotStore::Orphan> found = next.orphans();
        if (row.offered) {
            ASSERT_EQ(found.size(), 1u) << row.what;
            EXPECT_TRUE(found[0].snapshot().bytes == newText) << row.what;
            EXPECT_EQ(found[0].snapshot().file, QFileInfo(path).canonicalFilePath()) << row.what;
            SnapshotStore::discard(std::move(found[0]), state);
        } else {
            EXPECT_TRUE(found.empty()) << row.what;
            EXPECT_TRUE(now == newText) << row.what;
        }
        EXPECT_TRUE(now == oldText || now == newText || row.offered) << row.what;
        EXPECT_TRUE(QDir(state).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << row.what << ": " << qPrintable(QDir(state).entryList(QDir::Files | QDir::Hidden).join(u' '));
    }
}
