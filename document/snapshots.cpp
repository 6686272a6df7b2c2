#include "document/snapshots.h"

#include "document/fileio.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRandomGenerator>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

// A lock file of the folder open as dirFd, opened (created when asked)
// without following a link planted in its place, never waiting.
Fd openLockAt(int dirFd, const QString &name, bool create)
{
    return Fd(::openat(dirFd, native(name).constData(),
                       O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600));
}

Fd openLock(const QString &path, bool create)
{
    return Fd(::open(native(path).constData(),
                     O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600));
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
bool instanceRuns(int dirFd, const QString &id)
{
    Fd fd = openLockAt(dirFd, id + kLockSuffix, false);
    if (!fd.valid())
        return false;
    const bool free = tryLock(fd);
    fd.close(); // closing lets go of a lock taken just now
    return !free;
}

// Whether the sync worked changes nothing for a snapshot: it is tried.
void syncFolder(const QString &folder) { fileio::syncFolder(native(folder)); }

QString idOf(const QString &fileName, const QString &suffix) { return fileName.chopped(suffix.size()); }

// The folder and the base folders the user does not have yet, made private.
// The folder itself must be a real folder of this user: a link in its place
// is never followed, for reading, writing or deleting alike.
bool ensurePrivateFolder(const QString &folder)
{
    const QByteArray path = native(QDir::cleanPath(folder));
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

// The folder opened for reading and deleting in it: invalid (errno telling
// why) when it is missing, a link, or not this user's.
Fd openFolder(const QString &folder)
{
    Fd fd(::open(native(QDir::cleanPath(folder)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
        fd.close();
        errno = EPERM;
    }
    return fd;
}

// The header of a snapshot or a journal: its lines up to the empty one, read
// from at most the first kHeaderMax bytes of the file.
constexpr qint64 kHeaderMax = 64 * 1024;

struct Header
{
    QList<QByteArray> lines;
    qsizetype bodyAt = 0;
};

std::optional<Header> headerOf(const QByteArray &data, const char *magic)
{
    if (!data.startsWith(magic))
        return std::nullopt;
    Header h;
    qsizetype at = static_cast<qsizetype>(std::strlen(magic));
    for (;;) {
        const qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const QByteArray line = data.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty())
            break;
        h.lines.append(line);
    }
    h.bodyAt = at;
    return h;
}

// The text's size from a "bytes N" line.
std::optional<qint64> sizeOf(const QByteArray &line)
{
    if (!line.startsWith("bytes "))
        return std::nullopt;
    bool ok = false;
    const qint64 size = line.mid(6).toLongLong(&ok);
    return ok && size >= 0 ? std::optional(size) : std::nullopt;
}

// The document's form as a snapshot's "form" line gives it: the character
// set, then "bom" and "lf" when the file has a mark and LF line ends.
QByteArray formLine(const DocumentFormat &f)
{
    static constexpr const char *names[] = {"big5", "utf-8", "utf-16le", "utf-16be"};
    QByteArray line = QByteArray("form ") + names[static_cast<int>(f.encoding)];
    if (f.byteOrderMark)
        line += " bom";
    if (f.lfLineEnds)
        line += " lf";
    return line;
}

std::optional<DocumentFormat> formOf(const QByteArray &line)
{
    if (!line.startsWith("form "))
        return std::nullopt;
    const QList<QByteArray> words = line.mid(5).split(' ');
    static constexpr std::pair<const char *, Encoding> sets[] = {
        {"big5", Encoding::Big5}, {"utf-8", Encoding::Utf8}, {"utf-16le", Encoding::Utf16LE}, {"utf-16be", Encoding::Utf16BE}};
    DocumentFormat f;
    const auto set = std::find_if(std::begin(sets), std::end(sets), [&](const auto &s) { return words[0] == s.first; });
    if (set == std::end(sets))
        return std::nullopt;
    f.encoding = set->second;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == "bom" && !f.byteOrderMark)
            f.byteOrderMark = true;
        else if (words[i] == "lf" && !f.lfLineEnds)
            f.lfLineEnds = true;
        else
            return std::nullopt;
    }
    if (f.byteOrderMark && f.encoding == Encoding::Big5)
        return std::nullopt;
    return f;
}

// A snapshot's fields but its text; its size. The "form" line is missing in
// the snapshots of earlier versions.
std::optional<std::pair<Snapshot, qint64>> snapshotHeader(const Header &h)
{
    if ((h.lines.size() != 3 && h.lines.size() != 4) || !h.lines[0].startsWith("taken "))
        return std::nullopt;
    Snapshot s;
    s.taken = QDateTime::fromString(QString::fromLatin1(h.lines[0].mid(6)), Qt::ISODateWithMs);
    if (!s.taken.isValid())
        return std::nullopt;
    if (h.lines[1].startsWith("file "))
        s.file = QUrl::fromPercentEncoding(h.lines[1].mid(5));
    else if (h.lines[1] != "untitled")
        return std::nullopt;
    if (h.lines.size() == 4 && !(s.format = formOf(h.lines[2])))
        return std::nullopt;
    const std::optional<qint64> size = sizeOf(h.lines.back());
    if (!size)
        return std::nullopt;
    return std::pair(std::move(s), *size);
}

constexpr char kJournalMagic[] = "PLUMORA-REWRITE 1\n";
const QString kJournalSuffix = QStringLiteral(".rewrite");

// A rewrite's journal: the file, its identity and the new text's digest.
struct JournalHeader
{
    Snapshot s; // the file and when; no text
    qint64 size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray sha256;
};

std::optional<JournalHeader> journalHeader(const Header &h)
{
    if (h.lines.size() != 5 || !h.lines[0].startsWith("taken ") || !h.lines[1].startsWith("file ")
        || !h.lines[2].startsWith("identity ") || !h.lines[3].startsWith("sha256 "))
        return std::nullopt;
    JournalHeader j;
    j.s.taken = QDateTime::fromString(QString::fromLatin1(h.lines[0].mid(6)), Qt::ISODateWithMs);
    j.s.file = QUrl::fromPercentEncoding(h.lines[1].mid(5));
    const QList<QByteArray> identity = h.lines[2].mid(9).split(' ');
    bool devOk = false, inoOk = false;
    if (identity.size() == 2) {
        j.device = static_cast<dev_t>(identity[0].toULongLong(&devOk));
        j.inode = static_cast<ino_t>(identity[1].toULongLong(&inoOk));
    }
    j.sha256 = QByteArray::fromHex(h.lines[3].mid(7));
    const std::optional<qint64> size = sizeOf(h.lines[4]);
    if (!j.s.taken.isValid() || !devOk || !inoOk || j.sha256.size() != 32 || !size)
        return std::nullopt;
    j.size = *size;
    return j;
}

// Whether the file at path is still the journal's file and holds exactly
// its new text.
bool holdsText(const JournalHeader &j)
{
    const Fd fd(::open(native(*j.s.file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != j.device
        || st.st_ino != j.inode || st.st_size != j.size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; at < j.size;) {
        qint64 got = 0;
        const qint64 want = std::min<qint64>(block.size(), j.size - at);
        if (!fileio::readAllAt(fd.get(), block.data(), want, at, got) || got != want)
            return false;
        hash.addData(QByteArrayView(block.constData(), got));
        at += got;
    }
    return hash.result() == j.sha256;
}

// Moves an entry that is no whole snapshot into "unreadable/", where no
// later start reads it again, and says so once.
void putAside(int dirFd, const QString &folder, const QByteArray &name, const char *why)
{
    static const QByteArray aside = "unreadable";
    if (::mkdirat(dirFd, aside.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("Plumora: %s/%s is %s; it cannot be put aside: %s", qPrintable(folder), name.constData(), why,
                 std::strerror(errno));
        return;
    }
    for (int n = 0; n < 100; ++n) {
        const QByteArray to = aside + '/' + name + (n ? '.' + QByteArray::number(n) : QByteArray());
        int rc = ::renameat2(dirFd, name.constData(), dirFd, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) { // a file system without RENAME_NOREPLACE
            struct stat st{};
            if (::fstatat(dirFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            rc = ::renameat(dirFd, name.constData(), dirFd, to.constData());
        }
        if (rc == 0) {
            qWarning("Plumora: %s/%s is %s; put aside as %s/%s", qPrintable(folder), name.constData(), why,
                     qPrintable(folder), to.constData());
            return;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    qWarning("Plumora: %s/%s is %s; it cannot be put aside: %s", qPrintable(folder), name.constData(), why,
             std::strerror(errno));
}

// An entry of the folder opened for reading: a plain file, not through a
// link, and never waiting for a writer (a FIFO). Invalid otherwise; `why`
// tells what it is then.
Fd openEntry(int dirFd, const QString &name, int flags, struct stat &st, const char *&why)
{
    Fd fd(::openat(dirFd, native(name).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        why = errno == ELOOP ? "a symbolic link" : "not readable";
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder" : "not a plain file";
        fd.close();
    }
    return fd;
}

// The first bytes of a file, at most kHeaderMax.
std::optional<QByteArray> readHead(const Fd &fd, qint64 fileSize)
{
    QByteArray head(std::min(fileSize, kHeaderMax), Qt::Uninitialized);
    qint64 got = 0;
    if (!fileio::readAllAt(fd.get(), head.data(), head.size(), 0, got))
        return std::nullopt;
    head.truncate(got);
    return head;
}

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
    if (s.format)
        out += formLine(*s.format) + '\n';
    out += "bytes " + QByteArray::number(s.bytes.size()) + "\n\n";
    out += s.bytes;
    return out;
}

std::optional<Snapshot> parseSnapshot(const QByteArray &data)
{
    const std::optional<Header> h = headerOf(data, kMagic);
    if (!h)
        return std::nullopt;
    std::optional<std::pair<Snapshot, qint64>> s = snapshotHeader(*h);
    if (!s || data.size() - h->bodyAt != s->second)
        return std::nullopt;
    s->first.bytes = data.mid(h->bodyAt);
    return std::move(s->first);
}

static QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return QFile::decodeName(home);
    // Without a usable HOME (a service, su -, env -i) the home folder is the
    // one the password database gives the user, never the root folder.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    int rc;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return QFile::decodeName(found->pw_dir);
}

QString defaultSnapshotFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(state))
        return state + QStringLiteral("/plumora");
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/state/plumora");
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

bool SnapshotStore::ensureFolder() { return ensurePrivateFolder(m_folder); }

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
    return writeLocked(s);
}

bool SnapshotStore::writeLocked(const Snapshot &s)
{
    if (m_folder.isEmpty()) {
        qWarning("Plumora: no home folder (HOME unset, none in the password database): no snapshot of the "
                 "unsaved text can be kept");
        return false;
    }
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

bool SnapshotStore::Orphan::readText()
{
    if (m_snapshot.bytes.size() == m_size)
        return true;
    QByteArray text(m_size, Qt::Uninitialized);
    qint64 got = 0;
    if (!m_file.valid() || !fileio::readAllAt(m_file.get(), text.data(), m_size, m_bodyAt, got) || got != m_size) {
        qWarning("Plumora: the unsaved text in %s can no longer be read", qPrintable(m_entry));
        return false;
    }
    m_snapshot.bytes = std::move(text);
    return true;
}

std::vector<SnapshotStore::Orphan> SnapshotStore::orphans()
{
    std::lock_guard lock(m_mutex);
    std::vector<Orphan> found;
    const Fd dirFd = openFolder(m_folder);
    if (!dirFd.valid()) {
        if (errno != ENOENT)
            qWarning("Plumora: %s is no folder of this user's own (a link?); no snapshot is read, kept or deleted "
                     "there",
                     qPrintable(m_folder));
        return found;
    }
    QStringList names;
    if (DIR *dir = ::fdopendir(::fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0))) {
        while (const dirent *entry = ::readdir(dir))
            names.append(QFile::decodeName(entry->d_name));
        ::closedir(dir);
    }
    names.sort();
    const int dir = dirFd.get();
    auto aside = [&](const QString &name, const char *why) { putAside(dir, m_folder, native(name), why); };
    // Reads an entry's header: the text's place and size; the text too when
    // it is small. Gives the opened entry, or puts it aside.
    auto readEntry = [&](const QString &name, int flags, const char *magic, qint64 &bodyAt,
                         QByteArray &head) -> Fd {
        struct stat st{};
        const char *why = "";
        Fd fd = openEntry(dir, name, flags, st, why);
        if (!fd.valid()) {
            aside(name, why);
            return fd;
        }
        std::optional<QByteArray> read = readHead(fd, st.st_size);
        std::optional<Header> h = read ? headerOf(*read, magic) : std::nullopt;
        if (!h) {
            aside(name, read ? "no whole snapshot" : "not readable");
            return Fd();
        }
        head = std::move(*read);
        bodyAt = h->bodyAt;
        return fd;
    };
    // The orphan's text is read now unless it is large.
    auto complete = [&](Orphan &o, const QString &name, Fd file, qint64 bodyAt, qint64 size) {
        o.m_entry = m_folder + u'/' + name;
        o.m_file = std::move(file);
        o.m_bodyAt = bodyAt;
        o.m_size = size;
        return size > readAtOnceBytes || o.readText();
    };
    QSet<QString> held; // instances whose lock this start holds now
    for (const QString &name : names) {
        if (name.startsWith(m_id))
            continue;
        if (name.endsWith(kSnapshotSuffix)) {
            const QString id = idOf(name, kSnapshotSuffix);
            Fd lockFd = openLockAt(dir, id + kLockSuffix, true);
            if (!lockFd.valid() || !tryLock(lockFd)) // its instance runs, or another start offers it
                continue;
            held.insert(id);
            qint64 bodyAt = 0;
            QByteArray head;
            // What is put aside takes its lock along.
            auto dropLock = [&] { ::unlinkat(dir, native(id + kLockSuffix).constData(), 0); };
            Fd fd = readEntry(name, O_RDONLY, kMagic, bodyAt, head);
            if (!fd.valid()) {
                dropLock();
                continue;
            }
            struct stat st{};
            ::fstat(fd.get(), &st);
            std::optional<std::pair<Snapshot, qint64>> s = snapshotHeader(*headerOf(head, kMagic));
            // Never more than the header says, and it says exactly the rest.
            if (!s || s->second != st.st_size - bodyAt) {
                aside(name, "no whole snapshot");
                dropLock();
                continue;
            }
            Orphan o(id, std::move(lockFd), std::move(s->first));
            if (complete(o, name, std::move(fd), bodyAt, s->second))
                found.push_back(std::move(o));
        } else if (name.endsWith(kJournalSuffix)) {
            // The journal is its writer's lock: held while the rewrite runs.
            Fd lockFd = openLockAt(dir, name, false);
            if (lockFd.valid() && !tryLock(lockFd))
                continue;
            qint64 bodyAt = 0;
            QByteArray head;
            Fd fd = readEntry(name, O_RDONLY, kJournalMagic, bodyAt, head);
            if (!fd.valid())
                continue;
            struct stat st{};
            ::fstat(fd.get(), &st);
            std::optional<JournalHeader> j = journalHeader(*headerOf(head, kJournalMagic));
            if (!j || j->size != st.st_size - bodyAt) {
                aside(name, "no whole journal of a rewrite");
                continue;
            }
            if (holdsText(*j)) { // the rewrite reached the disk before its end
                ::unlinkat(dir, native(name).constData(), 0);
                syncFolder(m_folder);
                continue;
            }
            qWarning("Plumora: the save of %s was cut short; its text is offered back", qPrintable(*j->s.file));
            Orphan o(QString(), std::move(lockFd), std::move(j->s));
            if (complete(o, name, std::move(fd), bodyAt, j->size))
                found.push_back(std::move(o));
        }
    }
    for (const QString &name : names) {
        if (name.startsWith(m_id))
            continue;
        if (name.endsWith(kLockSuffix)) {
            // A lock without a snapshot: its instance ended between the two.
            const QString id = idOf(name, kLockSuffix);
            if (names.contains(id + kSnapshotSuffix) || held.contains(id))
                continue;
            const Fd fd = openLockAt(dir, name, false);
            struct stat st{};
            if (fd.valid() && tryLock(fd) && ::fstatat(dir, native(id + kSnapshotSuffix).constData(), &st,
                                                       AT_SYMLINK_NOFOLLOW) != 0)
                ::unlinkat(dir, native(name).constData(), 0);
        } else if (const qsizetype at = name.indexOf(kTempInfix); at > 0) {
            // Half a write of an instance that was killed during it (its lock
            // may be held by this start, which offers its snapshot), and
            // that no running writer holds.
            const QString id = name.left(at);
            if (held.contains(id) || !instanceRuns(dir, id))
                fileio::removeIfAbandoned(dir, native(name), 0);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Orphan &a, const Orphan &b) { return a.snapshot().taken > b.snapshot().taken; });
    return found;
}

void SnapshotStore::adopt(Orphan &&orphan)
{
    std::lock_guard lock(m_mutex);
    if (orphan.m_id.isEmpty()) {
        // A rewrite's journal: its text becomes this instance's snapshot
        // before the journal goes.
        if (writeLocked(orphan.m_snapshot)) {
            if (const Fd dirFd = openFolder(m_folder); dirFd.valid())
                ::unlinkat(dirFd.get(), native(QFileInfo(orphan.m_entry).fileName()).constData(), 0);
            syncFolder(m_folder);
        }
        return;
    }
    if (m_lockFd.valid()) {
        ::unlink(native(ownPath()).constData());
        dropLock(true);
    }
    m_id = std::move(orphan.m_id);
    m_lockFd = std::move(orphan.m_lockFd);
}

void SnapshotStore::discard(Orphan &&orphan, const QString &folder)
{
    // Deleted only in the folder itself, never through a link in its place.
    const Fd dirFd = openFolder(folder);
    if (dirFd.valid()) {
        ::unlinkat(dirFd.get(), native(QFileInfo(orphan.m_entry).fileName()).constData(), 0);
        if (!orphan.m_id.isEmpty())
            ::unlinkat(dirFd.get(), native(orphan.m_id + kLockSuffix).constData(), 0);
    }
    orphan.m_lockFd.close();
    syncFolder(folder);
}

// --- a rewrite's journal ------------------------------------------------------

RewriteJournal::RewriteJournal(const QString &folder, const QByteArray &target, dev_t device, ino_t inode,
                               const QByteArray &bytes)
    : m_folder(native(folder))
{
    if (!ensurePrivateFolder(folder))
        return;
    QByteArray out(kJournalMagic);
    out += "taken " + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    out += "file " + QUrl::toPercentEncoding(QFile::decodeName(target)) + '\n';
    out += "identity " + QByteArray::number(static_cast<qulonglong>(device)) + ' '
           + QByteArray::number(static_cast<qulonglong>(inode)) + '\n';
    out += "sha256 " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
    out += "bytes " + QByteArray::number(bytes.size()) + "\n\n";
    out += bytes;
    const QByteArray name = QByteArray::number(QCoreApplication::applicationPid()) + '-'
                            + QByteArray::number(QRandomGenerator::system()->generate(), 16) + native(kJournalSuffix);
    // Locked from its creation (TempFile), written, synced, renamed to its
    // name and the rename synced: a start sees a whole entry or none.
    m_file = std::make_unique<fileio::TempFile>(m_folder, "rewrite" + native(kTempInfix));
    m_path = m_folder + '/' + name;
    if (!m_file->valid() || !fileio::writeAllAt(m_file->fd().get(), out.constData(), out.size(), 0)
        || ::fsync(m_file->fd().get()) != 0 || !m_file->renameTo(m_path) || !fileio::syncFolder(m_folder))
        return;
    m_valid = true;
}

RewriteJournal::~RewriteJournal() = default;

void RewriteJournal::finish()
{
    if (!m_valid)
        return;
    ::unlink(m_path.constData());
    fileio::syncFolder(m_folder);
    m_valid = false;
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
                else if (const bool ok = m_store.write({job.request.bytes(), job.request.file, job.request.taken, job.request.format});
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
