// The file operations that documents and snapshots share: a descriptor that
// closes itself, whole reads and writes, a temporary file beside its target,
// and replacing a file atomically.
//
// Nothing here decides what a failure means: each function says whether it
// worked and leaves errno (or the result) telling why not; the callers keep
// their own messages and their own ways of going on.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace fileio {

// A file descriptor closed on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives up the descriptor without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now; false when the close reported an error (errno tells it).
    bool close();
    // Closes what it holds and takes fd instead.
    void reset(int fd = -1)
    {
        close();
        m_fd = fd;
    }

private:
    int m_fd;
};

// Reads up to length bytes at offset, retrying interrupted reads; `got`
// tells how many arrived (fewer at the end of the file). False on an error.
bool readAllAt(int fd, char *to, qint64 length, qint64 offset, qint64 &got);
// Writes all length bytes at offset, retrying interrupted and short writes.
// False on an error (a write that makes no progress counts as EIO).
bool writeAllAt(int fd, const char *from, qint64 length, qint64 offset);

// Syncs a folder, so that a rename or removal in it reaches the disk. A file
// system that cannot sync folders (EINVAL) counts as synced.
bool syncFolder(const QByteArray &folder);

// A new file "<folder>/<prefix>XXXXXX" (six random characters), mode 0600,
// close-on-exec. It is closed and removed with this object unless it was
// renamed into its target's place. From its creation until this object goes
// it carries an flock() of its writer, also after fd() was closed and after
// the rename: a temporary file that nobody holds was left by a process that
// no longer runs (see removeIfAbandoned).
class TempFile
{
public:
    TempFile(const QByteArray &folder, const QByteArray &prefix);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    // False when the file could not be made (errno tells why).
    bool valid() const { return m_fd.valid(); }
    Fd &fd() { return m_fd; }
    const QByteArray &path() const { return m_path; }
    // Renames the file to target (closed or not); once that worked it stays.
    bool renameTo(const QByteArray &target);

private:
    Fd m_fd;
    Fd m_lock; // the same open file as m_fd: the flock stays while either is open
    QByteArray m_path;
    bool m_remove = false;
};

// Removes the temporary file `name` of the folder open as dirFd when it was
// left behind by a process that no longer runs: a plain file of this user,
// held by no flock(), and at least minAgeSeconds old (a TempFile takes its
// lock right after creating the file). True when it was removed.
bool removeIfAbandoned(int dirFd, const QByteArray &name, int minAgeSeconds);
// Every "<prefix>XXXXXX" of folder that removeIfAbandoned removes.
void removeAbandonedTemps(const QByteArray &folder, const QByteArray &prefix, int minAgeSeconds);

// Replaces target by bytes, or creates it: the bytes go to a TempFile of
// folder (which must be target's) named prefix + six characters, which is
// prepared (`prepare`, given its descriptor, may change its mode or owner;
// false stops with errno telling why), written, synced and closed, renamed to
// target, and the folder is synced. Until the rename the target stays as it
// was; after any failure before it, no temporary file is left.
struct ReplaceResult
{
    enum Step { Done, Create, Prepare, Write, Rename, SyncFolder };
    Step failed = Done; // the step that failed; the target is replaced from SyncFolder on
    int error = 0;      // its errno
    bool ok() const { return failed == Done; }
};
ReplaceResult replaceAtomically(const QByteArray &folder, const QByteArray &prefix, const QByteArray &target,
                                const QByteArray &bytes, const std::function<bool(int fd)> &prepare = {});

namespace testing {
// Called by replaceAtomically once the temporary file is written and synced,
// before the rename: a test ends the process here.
extern std::function<void(const QByteArray &tempPath)> beforeRename;
} // namespace testing

} // namespace fileio
