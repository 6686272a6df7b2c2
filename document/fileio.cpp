#include "document/fileio.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

std::function<void(const QByteArray &)> testing::beforeRename;

namespace {

bool tryLockExclusive(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

bool Fd::close()
{
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

bool readAllAt(int fd, char *to, qint64 length, qint64 offset, qint64 &got)
{
    got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, to + got, static_cast<size_t>(length - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    return true;
}

bool writeAllAt(int fd, const char *from, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, from + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool syncFolder(const QByteArray &folder)
{
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && (::fsync(dir.get()) == 0 || errno == EINVAL);
}

TempFile::TempFile(const QByteArray &folder, const QByteArray &prefix) : m_path(folder + '/' + prefix + "XXXXXX")
{
    m_fd.reset(::mkostemp(m_path.data(), O_CLOEXEC));
    m_remove = m_fd.valid();
    // A new file is held by nobody else: the lock is taken at once.
    if (m_fd.valid() && tryLockExclusive(m_fd.get()))
        m_lock.reset(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
}

TempFile::~TempFile()
{
    const int saved = errno; // what went wrong before stays readable
    m_fd.close();
    if (m_remove)
        ::unlink(m_path.constData());
    m_lock.close(); // removed or renamed first: nobody finds it unheld meanwhile
    errno = saved;
}

bool removeIfAbandoned(int dirFd, const QByteArray &name, int minAgeSeconds)
{
    struct stat st{};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || st.st_uid != ::geteuid() || std::time(nullptr) - st.st_mtime < minAgeSeconds)
        return false;
    const Fd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened{};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev
        || !tryLockExclusive(fd.get()))
        return false; // gone meanwhile, or its writer runs
    // Still the file locked just now (a rename in its place is no leftover).
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != opened.st_ino
        || st.st_dev != opened.st_dev)
        return false;
    return ::unlinkat(dirFd, name.constData(), 0) == 0;
}

void removeAbandonedTemps(const QByteArray &folder, const QByteArray &prefix, int minAgeSeconds)
{
    const Fd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid())
        return;
    DIR *dir = ::fdopendir(::fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0));
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names)
        removeIfAbandoned(dirFd.get(), name, minAgeSeconds);
}

bool TempFile::renameTo(const QByteArray &target)
{
    if (::rename(m_path.constData(), target.constData()) != 0)
        return false;
    m_remove = false;
    return true;
}

ReplaceResult replaceAtomically(const QByteArray &folder, const QByteArray &prefix, const QByteArray &target,
                                const QByteArray &bytes, const std::function<bool(int fd)> &prepare)
{
    const auto failed = [](ReplaceResult::Step step) { return ReplaceResult{step, errno}; };
    TempFile temp(folder, prefix);
    if (!temp.valid())
        return failed(ReplaceResult::Create);
    if (prepare && !prepare(temp.fd().get()))
        return failed(ReplaceResult::Prepare);
    if (!writeAllAt(temp.fd().get(), bytes.constData(), bytes.size(), 0) || ::fsync(temp.fd().get()) != 0
        || !temp.fd().close())
        return failed(ReplaceResult::Write);
    if (testing::beforeRename)
        testing::beforeRename(temp.path());
    if (!temp.renameTo(target))
        return failed(ReplaceResult::Rename);
    if (!syncFolder(folder))
        return failed(ReplaceResult::SyncFolder);
    return {};
}

} // namespace fileio
