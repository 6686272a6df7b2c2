#include "document/textfile.h"

#include "text/editorarea.h"
#include "text/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

std::function<void(qint64)> testing::afterBlockRead;

QString cannotOpenMessage(const QString &path) { return QStringLiteral("Cannot open file %1").arg(path); }
QString cannotCreateMessage(const QString &path) { return QStringLiteral("Cannot create file %1").arg(path); }
QString failedToSaveMessage() { return QStringLiteral("Failed to Save Stream"); }

namespace {

// A file descriptor closed on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and tells whether the close reported no error.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() { close(); }

private:
    int m_fd;
};

bool readAt(int fd, char *to, qint64 length, qint64 offset, qint64 &got)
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

bool writeAt(int fd, const char *from, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, from + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The signal a write past the file-size limit raises would end the program
// with its text; ignored, the write fails with EFBIG instead. Set before
// every write, whatever happened to the disposition since.
void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

constexpr qint64 kReadBlock = 8 << 20;

} // namespace

void load(EditorArea &editor, const QString &path, const std::function<void()> &meanwhile)
{
    // Plain reads, not a memory map: a file that shrinks under a map kills
    // the program (SIGBUS), while a read just comes back short.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw PlumoraError(cannotOpenMessage(path));
    const qint64 size = st.st_size;
    // The buffer comes in huge pages where the system offers them: faulting
    // in a large file's worth of small pages costs more than reading it.
    const std::size_t length = static_cast<std::size_t>(std::max<qint64>(size, 1));
    void *memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw PlumoraError(cannotOpenMessage(path));
    const auto unmap = qScopeGuard([&] { ::munmap(memory, length); });
    ::madvise(memory, length, MADV_HUGEPAGE);
    char *bytes = static_cast<char *>(memory);
    for (qint64 at = 0; at < size;) {
        qint64 got = 0;
        const qint64 block = std::min(kReadBlock, size - at);
        if (!readAt(fd.get(), bytes + at, block, at, got) || got < block)
            throw PlumoraError(cannotOpenMessage(path)); // an I/O error, or the file got shorter
        at += got;
        if (testing::afterBlockRead)
            testing::afterBlockRead(at);
        if (meanwhile)
            meanwhile();
    }
    fd.reset();
    editor.loadText(std::string_view(bytes, static_cast<std::size_t>(size)), meanwhile);
}

QByteArray savedBytes(const EditorArea &editor) { return editor.text(); }

void save(const EditorArea &editor, const QString &path) { write(path, savedBytes(editor)); }

namespace {

enum class Replaced { Done, Unsafe };

void syncFolder(const QByteArray &folder)
{
    // The rename reaches the disk only with the folder: without this a power
    // cut right after a save can bring the old file back.
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || (::fsync(dir.get()) != 0 && errno != EINVAL))
        throw PlumoraError(failedToSaveMessage());
}

// The bytes go to a new file beside the target, which takes the target's
// place once it is on the disk. Unsafe when the folder takes no new file or
// the new file cannot have the old one's owner and group; `old` is null for
// a file that does not exist yet.
Replaced replaceByRename(const QString &path, const QByteArray &target, const QByteArray &bytes,
                         const struct stat *old)
{
    const QFileInfo info(QFile::decodeName(target));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temp = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) {
        if (old)
            return Replaced::Unsafe;
        throw PlumoraError(cannotCreateMessage(path));
    }
    bool keep = false;
    const auto removeTemp = qScopeGuard([&] {
        if (!keep)
            ::unlink(temp.constData());
    });

    mode_t mode = 0;
    if (old) {
        struct stat mine {};
        if (::fstat(fd.get(), &mine) != 0)
            throw PlumoraError(failedToSaveMessage());
        if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid)
            && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0)
            return Replaced::Unsafe;
        mode = old->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0 || !writeAt(fd.get(), bytes.constData(), bytes.size(), 0)
        || ::fsync(fd.get()) != 0 || !fd.close())
        throw PlumoraError(failedToSaveMessage());
    if (::rename(temp.constData(), target.constData()) != 0)
        throw PlumoraError(failedToSaveMessage());
    keep = true;
    syncFolder(folder);
    return Replaced::Done;
}

// Rewrites an existing file in place: its inode, links, owner and mode stay.
// The old contents are kept first and written back if anything fails.
void rewriteInPlace(const QString &path, const QByteArray &target, const QByteArray &bytes)
{
    Fd fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        throw PlumoraError(cannotCreateMessage(path));
    QByteArray old;
    old.resize(st.st_size);
    qint64 got = 0;
    if (!readAt(fd.get(), old.data(), old.size(), 0, got) || got != old.size())
        throw PlumoraError(failedToSaveMessage()); // nothing written yet
    const bool written = writeAt(fd.get(), bytes.constData(), bytes.size(), 0)
                         && ::ftruncate(fd.get(), bytes.size()) == 0 && ::fsync(fd.get()) == 0;
    if (!written) {
        if (writeAt(fd.get(), old.constData(), old.size(), 0) && ::ftruncate(fd.get(), old.size()) == 0)
            ::fsync(fd.get());
        throw PlumoraError(failedToSaveMessage());
    }
    if (!fd.close())
        throw PlumoraError(failedToSaveMessage());
}

} // namespace

void write(const QString &path, const QByteArray &bytes)
{
    ignoreFileSizeSignal();
    const QFileInfo info(path);
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    // A read-only file stays untouched, also for a user whom the system
    // would let write it anyway.
    if (exists && (!S_ISREG(st.st_mode) || !info.isWritable() || !(st.st_mode & S_IWUSR)))
        throw PlumoraError(cannotCreateMessage(path));
    // A link to the document is followed: the document is what gets saved.
    const QByteArray target = QFile::encodeName(exists ? info.canonicalFilePath() : info.absoluteFilePath());
    if (!exists || st.st_nlink == 1) {
        if (replaceByRename(path, target, bytes, exists ? &st : nullptr) == Replaced::Done)
            return;
    }
    rewriteInPlace(path, target, bytes);
}

} // namespace textfile
