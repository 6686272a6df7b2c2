#include "document/snapshots.h"

#include "document/fileio.h"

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

using fileio::Fd;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// A lock file opened (created when asked) without following a link planted
// in its place.
Fd openLock(const QString &path, bool create)
{
    return Fd(::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
}

bool tryLock(const Fd &fd)
{
    int rc;
    do
        rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// True while the instance that owns `id` runs: its lock is held.
bool instanceRuns(const QString &folder, const QString &id)
{
    Fd fd = openLock(folder + u'/' + id + kLockSuffix, false);
    if (!fd.valid())
        return false;
    const bool free = tryLock(fd);
    fd.close(); // closing lets go of a lock taken just now
    return !free;
}

// Whether the sync worked changes nothing for a snapshot: it is tried.
void syncFolder(const QString &folder) { fileio::syncFolder(native(folder)); }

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

SnapshotStore::~SnapshotStore() = default;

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
    if (m_lockFd.valid())
        return true;
    Fd fd = openLock(m_folder + u'/' + m_id + kLockSuffix, true);
    if (!fd.valid() || !tryLock(fd))
        return false;
    m_lockFd = std::move(fd);
    return true;
}

void SnapshotStore::dropLock(bool unlinkFile)
{
    if (!m_lockFd.valid())
        return;
    // Unlinked while still held: no other instance can take it in between
    // and think the snapshot was left behind.
    if (unlinkFile)
        ::unlink(native(m_folder + u'/' + m_id + kLockSuffix).constData());
    m_lockFd.close();
}

bool SnapshotStore::write(const Snapshot &s)
{
    std::lock_guard lock(m_mutex);
    if (!ensureFolder() || !ensureLock()) {
        qWarning("Plumora: cannot keep a snapshot of the unsaved text in %s: %s", qPrintable(m_folder),
                 std::strerror(errno));
        return false;
    }
    // A private temporary file (mode 0600) takes the snapshot's place once it
    // is on the disk, and the rename itself reaches the disk: after a power
    // cut the new snapshot is there, not the previous one.
    const fileio::ReplaceResult result = fileio::replaceAtomically(
        native(m_folder), native(m_id + kTempInfix), native(ownPath()), encodeSnapshot(s));
    if (!result.ok() && result.failed != fileio::ReplaceResult::SyncFolder) {
        qWarning("Plumora: cannot write a snapshot in %s: %s", qPrintable(m_folder), std::strerror(result.error));
        return false;
    }
    return true;
}

void SnapshotStore::remove()
{
    std::lock_guard lock(m_mutex);
    if (!m_lockFd.valid())
        return; // nothing written since start (or since the last removal)
    ::unlink(native(ownPath()).constData());
    dropLock(true);
    syncFolder(m_folder);
}

SnapshotStore::Orphan::Orphan(QString id, Fd lockFd, Snapshot s)
    : m_id(std::move(id)), m_lockFd(std::move(lockFd)), m_snapshot(std::move(s))
{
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
            Fd fd = openLock(dir.filePath(id + kLockSuffix), true);
            if (!fd.valid() || !tryLock(fd)) // its instance runs, or another start offers it
                continue;
            QFile file(dir.filePath(name));
            std::optional<Snapshot> s;
            if (file.open(QIODevice::ReadOnly))
                s = parseSnapshot(file.readAll());
            if (!s) {
                if (file.exists())
                    qWarning("Plumora: %s is no readable snapshot; left alone", qPrintable(file.fileName()));
                continue;
            }
            found.push_back(Orphan(id, std::move(fd), std::move(*s)));
        } else if (name.endsWith(kLockSuffix)) {
            // A lock without a snapshot: its instance ended between the two.
            const QString id = idOf(name, kLockSuffix);
            if (dir.exists(id + kSnapshotSuffix))
                continue;
            const Fd fd = openLock(dir.filePath(name), false);
            if (fd.valid() && tryLock(fd) && !dir.exists(id + kSnapshotSuffix))
                ::unlink(native(dir.filePath(name)).constData());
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
    if (m_lockFd.valid()) {
        ::unlink(native(ownPath()).constData());
        dropLock(true);
    }
    m_id = std::move(orphan.m_id);
    m_lockFd = std::move(orphan.m_lockFd);
}

void SnapshotStore::discard(Orphan &&orphan, const QString &folder)
{
    ::unlink(native(folder + u'/' + orphan.m_id + kSnapshotSuffix).constData());
    ::unlink(native(folder + u'/' + orphan.m_id + kLockSuffix).constData());
    orphan.m_lockFd.close();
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
                else if (const bool ok = m_store.write({job.request.bytes(), job.request.file, job.request.taken});
                         m_report)
                    m_report(ok);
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
    if (m_report)
        m_report(ok);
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
