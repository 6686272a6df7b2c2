// The shared file helpers: whatever step of an atomic replace fails, the
// target is as it was and no temporary file is left beside it.
#include "document/fileio.h"
#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own folder with a target named post.txt. Paths are handed over as bytes in
// the file system's encoding, as the system calls take them.
class Replace : public ::testing::Test
{
protected:
    QByteArray folder() const { return QFile::encodeName(dir.path()); }
    QByteArray target() const { return QFile::encodeName(dir.filePath(QStringLiteral("post.txt"))); }
    // Hidden entries must be listed, because the temporary file's name starts with a dot and would
    // otherwise go unnoticed. The list is sorted by name, which puts that file before post.txt.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    QTemporaryDir dir;
};

TEST_F(Replace, TheNewFileIsMadeBesideTheTargetAndTakesItsPlace)
{
    writeFile(dir.filePath(QStringLiteral("post.txt")), "old");
    QStringList duringWrite;
    mode_t tempMode = 0;
    // The callback runs while the temporary file is still open and not yet renamed, the one moment
    // when both its name and its mode can be seen.
    const fileio::ReplaceResult r = fileio::replaceAtomically(folder(), ".post.txt.", target(), "new", [&](int fd) {
        duringWrite = names();
        struct stat st {};
        ::fstat(fd, &st);
        tempMode = st.st_mode & 07777;
        return true;
    });
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(readFile(QFile::decodeName(target())), QByteArray("new"));
    EXPECT_EQ(names(), QStringList{"post.txt"});
    ASSERT_EQ(duringWrite.size(), 2) << qPrintable(duringWrite.join(u' '));
    // The prefix has 10 characters and the random ending 6, which makes 16.
    EXPECT_TRUE(duringWrite[0].startsWith(".post.txt.") && duringWrite[0].size() == 16) << qPrintable(duringWrite[0]);
    EXPECT_EQ(tempMode, 0600u); // private until the caller gives it another mode
}

// A step to make fail, and the errno value the result must then report.
struct FailureRow
{
    const char *what;
    fileio::ReplaceResult::Step step;
    int error;
};

// Google Test finds this by its name and prints the row's label with it instead of the raw bytes.
void PrintTo(const FailureRow &row, std::ostream *os) { *os << row.what; }

class ReplaceFailure : public Replace, public ::testing::WithParamInterface<FailureRow>
{
};

// The switch arranges for exactly one step to fail; everything after it is the same for each row.
TEST_P(ReplaceFailure, LeavesTheTargetWholeAndNoTemporaryFile)
{
    const FailureRow &row = GetParam();
    const QString path = QFile::decodeName(target());
    QByteArray folder = this->folder();
    std::function<bool(int)> prepare;
    switch (row.step) {
    case fileio::ReplaceResult::Create: // the folder is gone
        folder += "/missing";
        break;
    case fileio::ReplaceResult::Prepare:
        prepare = [](int) {
            // The callback's errno is what the result has to pass on.
            errno = EPERM;
            return false;
        };
        break;
    case fileio::ReplaceResult::Write: // the descriptor turns read-only under the writer
        prepare = [&](int fd) {
            const int readOnly = ::open(target().constData(), O_RDONLY | O_CLOEXEC);
            // Puts a read-only descriptor under the same number, so the later write fails with
            // EBADF. The target must exist by then; it is written below, before the replace calls
            // this.
            const bool swapped = readOnly >= 0 && ::dup2(readOnly, fd) == fd;
            ::close(readOnly);
            return swapped;
        };
        break;
    case fileio::ReplaceResult::Rename: // a folder in the target's place
        // Renaming a file onto a folder fails with EISDIR.
        ASSERT_TRUE(QDir().mkdir(path + QStringLiteral(".d")));
        break;
    default:
        FAIL() << "no way to make this step fail";
    }
    const QByteArray into = row.step == fileio::ReplaceResult::Rename ? target() + ".d" : target();
    writeFile(path, "old");
    // Taken after all the setup, so that the extra folder of the Rename row is counted too.
    const QStringList before = names();

    const fileio::ReplaceResult r = fileio::replaceAtomically(folder, ".post.txt.", into, QByteArray(100000, 'n'), prepare);
    EXPECT_EQ(r.failed, row.step);
    EXPECT_EQ(r.error, row.error) << std::strerror(r.error);
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_EQ(names(), before);
    if (row.step == fileio::ReplaceResult::Rename) {
        // The temporary file must not have ended up inside the folder either.
        EXPECT_TRUE(QDir(path + QStringLiteral(".d")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplaceFailure,
                         ::testing::Values(FailureRow{"Create", fileio::ReplaceResult::Create, ENOENT},
                                           FailureRow{"Prepare", fileio::ReplaceResult::Prepare, EPERM},
                                           FailureRow{"Write", fileio::ReplaceResult::Write, EBADF},
                                           FailureRow{"Rename", fileio::ReplaceResult::Rename, EISDIR}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
