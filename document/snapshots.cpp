#include "document/snapshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "PLUMORA-SNAPSHOT 1\n";
const QString kSnapshotSuffix = QStringLiteral(".snapshot");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kTempInfix = QStringLiteral(".tmp-");

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 24)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A lock file opened (created when asked) without following a link planted
// in its place.
int openLock(const QString &path, bool create)
{
    return ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
}

bool tryLock(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// True while the instance that owns `id` runs: its lock is held.
bool instanceRuns(const QString &folder, const QString &id)
{
    const int fd = openLock(folder + u'/' + id + kLockSuffix, false);
    if (fd < 0)
        return false;
    const bool free = tryLock(fd);
    ::close(fd); // closing lets go of a lock taken just now
    return !free;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString idOf(const QString &fileName, const QString &suffix) { return fileName.chopped(suffix.size()); }

} // namespace

// --- the file format ---------------------------------------------------------

QByteArray encodeSnapshot(const Snapshot &s)
{
    QByteArray out(kMagic);
    out += "taken " + s.taken.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    // The path is percent-encoded, so no byte of it can end the line.
    if (s.file)
        out += "file " + QUrl::toPercentEncoding(*s.file) + '\n';
    else
        out += "untitled\n";
    out += "bytes " + QByteArray::number(s.bytes.size()) + "\n\n";
    out += s.bytes;
    return out;
}

std::optional<Snapshot> parseSnapshot(const QByteArray &data)
{
    if (!data.startsWith(kMagic))
        return std::nullopt;
    qsizetype at = sizeof kMagic - 1;
    auto nextLine = [&](QByteArray &line) {
        const qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            return false;
        line = data.mid(at, end - at);
        at = end + 1;
        return true;
    };
    Snapshot s;
    QByteArray line;
    if (!nextLine(line) || !line.startsWith("taken "))
        return std::nullopt;
    s.taken = QDateTime::fromString(QString::fromLatin1(line.mid(6)), Qt::ISODateWithMs);
    if (!s.taken.isValid())
        return std::nullopt;
    if (!nextLine(line))
        return std::nullopt;
    if (line.startsWith("file "))
        s.file = QUrl::fromPercentEncoding(line.mid(5));
    else if (line != "untitled")
        return std::nullopt;
    if (!nextLine(line) || !line.startsWith("bytes "))
        return std::nullopt;
    bool ok = false;
    const qsizetype size = line.mid(6).toLongLong(&ok);
    if (!ok || size < 0 || !nextLine(line) || !line.isEmpty() || data.size() - at != size)
        return std::nullopt;
    s.bytes = data.mid(at);
    return s;
}

QString defaultSnapshotFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/plumora");
}

// --- the store ---------------------------------------------------------------

SnapshotStore::SnapshotStore(QString folder)
    : m_folder(std::move(folder)),
      m_id(QStringLiteral("%1-%2")
               .arg(QCoreApplication::applicationPid())
               .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')))
{
}

SnapshotStore::~SnapshotStore()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SnapshotStore::ownPath() const { return m_folder + u'/' + m_id + kSnapshotSuffix; }

bool SnapshotStore::ensureFolder()
{
    // Base folders the user does not have yet are made private as well.
    const QByteArray path = native(QDir::cleanPath(m_folder));
    for (qsizetype at = path.indexOf('/', 1); at >= 0; at = path.indexOf('/', at + 1)) {
        if (::mkdir(path.left(at).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EPERM; // not ours, or a link: never write the user's text there
        return false;
    }
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

bool SnapshotStore::ensureLock()
{
    if (m_lockFd >= 0)
        return true;
    const int fd = openLock(m_folder + u'/' + m_id + kLockSuffix, true);
    if (fd < 0)
        return false;
    if (!tryLock(fd)) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

void SnapshotStore::dropLock(bool unlinkFile)
{
    if (m_lockFd < 0)
        return;
    // Unlinked while still held: no other instance can take it in between
    // and think the snapshot was left behind.
    if (unlinkFile)
        ::unlink(native(m_folder + u'/' + m_id + kLockSuffix).constData());
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool SnapshotStore::write(const Snapshot &s)
{
    std::lock_guard lock(m_mutex);
    if (!ensureFolder() || !ensureLock()) {
        qWarning("Plumora: cannot keep a snapshot of the unsaved text in %s: %s", qPrintable(m_folder),
                 std::strerror(errno));
        return false;
    }
    const QByteArray data = encodeSnapshot(s);
    QByteArray temp = native(m_folder + u'/' + m_id + kTempInfix + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        qWarning("Plumora: cannot write a snapshot in %s: %s", qPrintable(m_folder), std::strerror(errno));
        return false;
    }
    const bool written = writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temp.constData(), native(ownPath()).constData()) != 0) {
        const int err = written ? errno : savedErrno;
        ::unlink(temp.constData());
        qWarning("Plumora: cannot write a snapshot in %s: %s", qPrintable(m_folder), std::strerror(err));
        return false;
    }
    // The rename itself reaches the disk: after a power cut the new snapshot
    // is there, not the previous one.
    syncFolder(m_folder);
    return true;
}

void SnapshotStore::remove()
{
    std::lock_guard lock(m_mutex);
    if (m_lockFd < 0)
        return; // nothing written since start (or since the last removal)
    ::unlink(native(ownPath()).constData());
    dropLock(true);
    syncFolder(m_folder);
}

SnapshotStore::Orphan::Orphan(QString id, int lockFd, Snapshot s)
    : m_id(std::move(id)), m_lockFd(lockFd), m_snapshot(std::move(s))
{
}

SnapshotStore::Orphan::Orphan(Orphan &&other) noexcept
    : m_id(std::move(other.m_id)), m_lockFd(std::exchange(other.m_lockFd, -1)),
      m_snapshot(std::move(other.m_snapshot))
{
}

SnapshotStore::Orphan &SnapshotStore::Orphan::operator=(Orphan &&other) noexcept
{
    if (this != &other) {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_id = std::move(other.m_id);
        m_lockFd = std::exchange(other.m_lockFd, -1);
        m_snapshot = std::move(other.m_snapshot);
    }
    return *this;
}

SnapshotStore::Orphan::~Orphan()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::vector<SnapshotStore::Orphan> SnapshotStore::orphans()
{
    std::lock_guard lock(m_mutex);
    std::vector<Orphan> found;
    const QDir dir(m_folder);
    if (!dir.exists())
        return found;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.startsWith(m_id))
            continue;
        if (name.endsWith(kSnapshotSuffix)) {
            const QString id = idOf(name, kSnapshotSuffix);
            const int fd = openLock(dir.filePath(id + kLockSuffix), true);
            if (fd < 0)
                continue;
            if (!tryLock(fd)) { // its instance runs, or another start offers it
                ::close(fd);
                continue;
            }
            QFile file(dir.filePath(name));
            std::optional<Snapshot> s;
            if (file.open(QIODevice::ReadOnly))
                s = parseSnapshot(file.readAll());
            if (!s) {
                if (file.exists())
                    qWarning("Plumora: %s is no readable snapshot; left alone", qPrintable(file.fileName()));
                ::close(fd);
                continue;
            }
            found.push_back(Orphan(id, fd, std::move(*s)));
        } else if (name.endsWith(kLockSuffix)) {
            // A lock without a snapshot: its instance ended between the two.
            const QString id = idOf(name, kLockSuffix);
            if (dir.exists(id + kSnapshotSuffix))
                continue;
            const int fd = openLock(dir.filePath(name), false);
            if (fd >= 0 && tryLock(fd) && !dir.exists(id + kSnapshotSuffix))
                ::unlink(native(dir.filePath(name)).constData());
            if (fd >= 0)
                ::close(fd);
        } else if (const qsizetype at = name.indexOf(kTempInfix); at > 0) {
            // Half a write of an instance that was killed during it.
            if (!instanceRuns(m_folder, name.left(at)))
                ::unlink(native(dir.filePath(name)).constData());
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Orphan &a, const Orphan &b) { return a.snapshot().taken > b.snapshot().taken; });
    return found;
}

void SnapshotStore::adopt(Orphan &&orphan)
{
    std::lock_guard lock(m_mutex);
    if (m_lockFd >= 0) {
        ::unlink(native(ownPath()).constData());
        dropLock(true);
    }
    m_id = std::move(orphan.m_id);
    m_lockFd = std::exchange(orphan.m_lockFd, -1);
}

void SnapshotStore::discard(Orphan &&orphan, const QString &folder)
{
    ::unlink(native(folder + u'/' + orphan.m_id + kSnapshotSuffix).constData());
    ::unlink(native(folder + u'/' + orphan.m_id + kLockSuffix).constData());
    ::close(std::exchange(orphan.m_lockFd, -1));
    syncFolder(folder);
}

// --- the writer ----------------------------------------------------------------

SnapshotWriter::SnapshotWriter(SnapshotStore &store) : m_store(store), m_thread([this] { run(); }) {}

SnapshotWriter::~SnapshotWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_pending.reset();
    }
    m_wake.notify_all();
    m_thread.join();
}

void SnapshotWriter::post(Request r)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = Job{m_nextSerial++, false, std::move(r)};
    }
    m_wake.notify_all();
}

void SnapshotWriter::postRemove()
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = Job{m_nextSerial++, true, {}};
    }
    m_wake.notify_all();
}

void SnapshotWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t last = m_nextSerial - 1;
    m_done.wait(lock, [&] { return m_doneSerial >= last; });
}

std::uint64_t SnapshotWriter::completed() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void SnapshotWriter::run()
{
    // Typing comes first: on a busy machine the writer takes what the
    // user-interface thread leaves. (A snapshot at a signal is written on the
    // calling thread, at its priority.)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_pending; });
            if (m_stop)
                return;
            job = std::move(*m_pending);
            m_pending.reset();
        }
        {
            std::lock_guard io(m_io);
            // A request made on the calling thread meanwhile is newer.
            if (job.serial > m_applied) {
                m_applied = job.serial;
                if (job.remove)
                    m_store.remove();
                else
                    m_store.write({job.request.bytes(), job.request.file, job.request.taken});
            }
        }
        // Let go of the request's buffer before anyone hears it is done: the
        // user-interface thread reuses it for the next snapshot.
        const std::uint64_t serial = job.serial;
        job = Job{};
        {
            std::lock_guard lock(m_mutex);
            m_doneSerial = std::max(m_doneSerial, serial);
            ++m_completed;
        }
        m_done.notify_all();
    }
}

bool SnapshotWriter::writeNow(const Snapshot &s)
{
    std::uint64_t serial;
    {
        std::lock_guard lock(m_mutex);
        serial = m_nextSerial++;
        m_pending.reset();
    }
    bool ok;
    {
        std::lock_guard io(m_io);
        m_applied = serial;
        ok = m_store.write(s);
    }
    {
        std::lock_guard lock(m_mutex);
        m_doneSerial = std::max(m_doneSerial, serial);
        ++m_completed;
    }
    m_done.notify_all();
    return ok;
}

void SnapshotWriter::removeNow()
{
    std::uint64_t serial;
    {
        std::lock_guard lock(m_mutex);
        serial = m_nextSerial++;
        m_pending.reset();
    }
    {
        std::lock_guard io(m_io);
        m_applied = serial;
        m_store.remove();
    }
    {
        std::lock_guard lock(m_mutex);
        m_doneSerial = std::max(m_doneSerial, serial);
        ++m_completed;
    }
    m_done.notify_all();
}
