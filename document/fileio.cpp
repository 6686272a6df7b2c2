#include "document/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fileio {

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
}

TempFile::~TempFile()
{
    const int saved = errno; // what went wrong before stays readable
    m_fd.close();
    if (m_remove)
        ::unlink(m_path.constData());
    errno = saved;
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
    if (!temp.renameTo(target))
        return failed(ReplaceResult::Rename);
    if (!syncFolder(folder))
        return failed(ReplaceResult::SyncFolder);
    return {};
}

} // namespace fileio
