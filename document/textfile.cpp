#include "document/textfile.h"

#include "document/fileio.h"
#include "document/snapshots.h"
#include "text/editorarea.h"
#include "text/errors.h"
#include "text/prefault.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtDebug>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

std::function<void(qint64)> testing::afterBlockRead;
std::function<void(testing::RewriteStep, qint64)> testing::duringRewrite;

namespace {
QString &journalFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void setJournalFolder(const QString &folder) { journalFolder() = folder; }

QString cannotOpenMessage(const QString &path) { return QStringLiteral("Cannot open file %1").arg(path); }
QString cannotCreateMessage(const QString &path) { return QStringLiteral("Cannot create file %1").arg(path); }
QString failedToSaveMessage() { return QStringLiteral("Failed to Save Stream"); }

namespace {

using fileio::Fd;

// The signal a write past the file-size limit raises would end the program
// with its text; ignored, the write fails with EFBIG instead. Set before
// every write, whatever happened to the disposition since.
void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

constexpr qint64 kReadBlock = 8 << 20;
// A rewrite in place goes a block at a time.
constexpr qint64 kWriteBlock = 1 << 20;

// The new file beside the document is ".<name>.plumora-XXXXXX": a name that
// no other program's file has, so that only our own leftovers are removed.
constexpr char kTempInfix[] = ".plumora-";
// A temporary file younger than this is never taken for a leftover.
constexpr int kTempGraceSeconds = 10;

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
    {
        // The system clears each page as it is first touched, which costs
        // more than the read: helpers do that from the second block on,
        // ahead of the reads.
        Prefault pages(bytes, static_cast<std::size_t>(size), helperThreads(), static_cast<std::size_t>(kReadBlock));
        for (qint64 at = 0; at < size;) {
            qint64 got = 0;
            const qint64 block = std::min(kReadBlock, size - at);
            if (!fileio::readAllAt(fd.get(), bytes + at, block, at, got) || got < block)
                throw PlumoraError(cannotOpenMessage(path)); // an I/O error, or the file got shorter
            at += got;
            if (testing::afterBlockRead)
                testing::afterBlockRead(at);
            if (meanwhile)
                meanwhile();
        }
    }
    fd.reset();
    const std::string_view file(bytes, static_cast<std::size_t>(size));
    // A UTF-8 file's text past its start is checked by the threads that
    // prepare its parts for the editor, not in a pass of its own first; a
    // file that turns out to be no UTF-8 is loaded again, as what it is.
    const DocumentFormat format = docformat::detectCheckingUtf8Start(file);
    if (format.encoding == Encoding::Utf8 && format.byteOrderMark) {
        editor.loadText(file.substr(3), format, meanwhile);
    } else if (format.encoding == Encoding::Utf8) {
        if (!editor.loadCheckingUtf8(file, format, meanwhile))
            editor.loadText(file, DocumentFormat{}, meanwhile); // no UTF-8, so Big5
    } else if (format.unicode()) {
        const QByteArray utf8 = docformat::editorBytes(file, format);
        editor.loadText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), format, meanwhile);
    } else {
        editor.loadText(file, format, meanwhile);
    }
}

void setText(EditorArea &editor, const QByteArray &file, const std::optional<DocumentFormat> &form)
{
    const std::string_view bytes(file.constData(), static_cast<std::size_t>(file.size()));
    const DocumentFormat format = form ? *form : docformat::detect(bytes);
    editor.clearText();
    editor.setFormat(format);
    editor.setText(docformat::editorBytes(bytes, format));
}

bool looksBinary(const QString &path)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false; // the load says what is wrong
    QByteArray start(static_cast<qsizetype>(docformat::kSniffBytes), Qt::Uninitialized);
    qint64 got = 0;
    if (!fileio::readAllAt(fd.get(), start.data(), start.size(), 0, got))
        return false;
    return docformat::looksBinary(std::string_view(start.constData(), static_cast<std::size_t>(got)));
}

QByteArray savedBytes(const EditorArea &editor) { return editor.fileBytes(); }

void save(const EditorArea &editor, const QString &path) { write(path, savedBytes(editor)); }

namespace {

enum class Replaced { Done, Unsafe };

// The bytes go to a new file beside the target, which takes the target's
// place once it is on the disk. Unsafe when the folder takes no new file or
// the new file cannot have the old one's owner and group; `old` is null for
// a file that does not exist yet.
Replaced replaceByRename(const QString &path, const QByteArray &target, const QByteArray &bytes,
                         const struct stat *old)
{
    const QFileInfo info(QFile::decodeName(target));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    bool ownerLost = false;
    const auto keepOwnerAndMode = [&](int fd) {
        mode_t mode = 0;
        if (old) {
            struct stat mine {};
            if (::fstat(fd, &mine) != 0)
                return false;
            if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid)
                && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
                ownerLost = true;
                return false;
            }
            mode = old->st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        return ::fchmod(fd, mode) == 0;
    };
    // What a save of this file that was killed left beside it goes first;
    // a temporary file that another running save holds stays.
    const QByteArray prefix = "." + QFile::encodeName(info.fileName()) + kTempInfix;
    fileio::removeAbandonedTemps(folder, prefix, kTempGraceSeconds);
    // The rename reaches the disk only with the folder: without its sync a
    // power cut right after a save can bring the old file back.
    const fileio::ReplaceResult result =
        fileio::replaceAtomically(folder, prefix, target, bytes, keepOwnerAndMode);
    switch (result.failed) {
    case fileio::ReplaceResult::Done:
        return Replaced::Done;
    case fileio::ReplaceResult::Create:
        if (old)
            return Replaced::Unsafe;
        throw PlumoraError(cannotCreateMessage(path));
    case fileio::ReplaceResult::Prepare:
        if (ownerLost)
            return Replaced::Unsafe;
        break;
    case fileio::ReplaceResult::Write:
    case fileio::ReplaceResult::Rename:
    case fileio::ReplaceResult::SyncFolder:
        break;
    }
    throw PlumoraError(failedToSaveMessage());
}

// Rewrites an existing file in place: its inode, links, owner and mode stay.
// The old contents are kept first and written back if anything fails; the
// new ones go to the journal first, so that a kill or a power cut during the
// rewrite loses neither.
void rewriteInPlace(const QString &path, const QByteArray &target, const QByteArray &bytes)
{
    Fd fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        throw PlumoraError(cannotCreateMessage(path));
    QByteArray old;
    old.resize(st.st_size);
    qint64 got = 0;
    if (!fileio::readAllAt(fd.get(), old.data(), old.size(), 0, got) || got != old.size())
        throw PlumoraError(failedToSaveMessage()); // nothing written yet
    std::optional<RewriteJournal> journal;
    if (!journalFolder().isEmpty()) {
        journal.emplace(journalFolder(), target, st.st_dev, st.st_ino, bytes);
        if (!journal->valid())
            qWarning("Plumora: cannot keep the new text of %s in %s before rewriting it: %s", target.constData(),
                     qPrintable(journalFolder()), std::strerror(errno));
        else if (testing::duringRewrite)
            testing::duringRewrite(testing::RewriteStep::JournalKept, 0);
    }
    bool written = true;
    for (qint64 at = 0; written && at < bytes.size(); at += kWriteBlock) {
        const qint64 block = std::min<qint64>(kWriteBlock, bytes.size() - at);
        written = fileio::writeAllAt(fd.get(), bytes.constData() + at, block, at);
        if (written && testing::duringRewrite)
            testing::duringRewrite(testing::RewriteStep::BlockWritten, at + block);
    }
    written = written && ::ftruncate(fd.get(), bytes.size()) == 0 && ::fsync(fd.get()) == 0;
    if (!written) {
        if (fileio::writeAllAt(fd.get(), old.constData(), old.size(), 0) && ::ftruncate(fd.get(), old.size()) == 0
            && ::fsync(fd.get()) == 0 && journal)
            journal->finish(); // the old contents are back on the disk
        throw PlumoraError(failedToSaveMessage());
    }
    if (testing::duringRewrite)
        testing::duringRewrite(testing::RewriteStep::Synced, bytes.size());
    if (journal)
        journal->finish();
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
