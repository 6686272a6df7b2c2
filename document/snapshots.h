// Snapshots of unsaved text, kept so that a crash, a kill, a power cut or the
// end of the session never loses more than a few seconds of typing.
//
// Each running instance owns at most one snapshot in a private folder of the
// user (mode 0700, files 0600): "<id>.snapshot" holds the text exactly as a
// save would write it, the document's path, its form (character set, mark,
// line ends) and when it was taken;
// "<id>.lock" is held with flock() for as long as its instance runs. A
// held flock dies with its process, also on SIGKILL or a power cut, and
// cannot be fooled by a reused process id: a snapshot whose lock nobody
// holds belongs to an instance that no longer runs.
//
// A snapshot is replaced atomically (a private temporary file, fsync,
// rename, fsync of the folder): whatever the moment of a crash, the snapshot
// on disk is an earlier one or the new one, never a mix.
#pragma once

#include "document/fileio.h"
#include "text/documentformat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

struct Snapshot
{
    QByteArray bytes;             // the text as a save writes it
    std::optional<QString> file;  // the document's path; unset when untitled
    QDateTime taken;              // UTC
    // The form of the document's file (character set, mark, line ends);
    // unset in a snapshot written before snapshots kept it, whose form is
    // then told from its bytes as a file's would be.
    std::optional<DocumentFormat> format;
};

// The snapshot file's contents, and back. parse() gives nothing for a file
// that is not a whole snapshot.
QByteArray encodeSnapshot(const Snapshot &s);
std::optional<Snapshot> parseSnapshot(const QByteArray &data);

// $XDG_STATE_HOME/plumora, with ~/.local/state when the variable is unset,
// empty or not an absolute path. The home folder is $HOME when that is an
// absolute path, else the one the password database gives the user; with
// neither the result is empty, and no snapshot can be kept.
QString defaultSnapshotFolder();

// The folder and the instance's own snapshot in it. Thread-safe: the writer
// thread writes while the user-interface thread may look for other
// instances' snapshots.
class SnapshotStore
{
public:
    // The folder is created (0700) only when first needed.
    explicit SnapshotStore(QString folder);
    // Leaves the snapshot in place and lets go of the lock: a snapshot still
    // there at exit is meant for the next start.
    ~SnapshotStore();
    SnapshotStore(const SnapshotStore &) = delete;
    SnapshotStore &operator=(const SnapshotStore &) = delete;

    const QString &folder() const { return m_folder; }
    // This instance's snapshot file (it need not exist).
    QString ownPath() const;

    // Writes the instance's snapshot atomically; false (and a warning) when
    // the folder or the file cannot be written.
    bool write(const Snapshot &s);
    // Removes the instance's snapshot and its lock file.
    void remove();

    // A snapshot left by an instance that no longer runs, or the new text of
    // a file whose rewrite in place was cut short (see RewriteJournal). While
    // this object lives its lock is held here, so no other starting instance
    // offers it.
    class Orphan
    {
    public:
        // The document's path and time; the text too once read. A text of up
        // to readAtOnceBytes is read with its header; a larger one only by
        // readText, after the question.
        const Snapshot &snapshot() const { return m_snapshot; }
        qint64 size() const { return m_size; }
        // Reads the text if it is not in snapshot() yet; false (and a
        // warning) when it can no longer be read whole.
        bool readText();

    private:
        friend class SnapshotStore;
        Orphan(QString id, fileio::Fd lockFd, Snapshot s);
        QString m_id;        // the instance's id; empty for a rewrite's journal
        QString m_entry;     // the file in the folder
        fileio::Fd m_lockFd; // its instance's lock (a journal is its own lock)
        fileio::Fd m_file;   // the entry, open for reading its text
        qint64 m_bodyAt = 0;
        qint64 m_size = 0;
        Snapshot m_snapshot;
    };
    static constexpr qint64 readAtOnceBytes = 32 << 20;

    // The snapshots of instances that no longer run and the journals of
    // rewrites cut short, newest first. Only plain files are read, never
    // through a link, never more than their header says; an entry that is
    // no whole snapshot is put aside into "unreadable/" (once, with a
    // notice). A journal whose file holds its text whole is removed.
    std::vector<Orphan> orphans();
    // The orphan becomes this instance's own snapshot (after it was
    // restored): if this instance ends abnormally too, it is still there.
    void adopt(Orphan &&orphan);
    // Deletes the orphan's files (after the user declined it).
    static void discard(Orphan &&orphan, const QString &folder);
    void discard(Orphan &&orphan) { discard(std::move(orphan), m_folder); }

private:
    bool ensureFolder();
    bool ensureLock();
    bool writeLocked(const Snapshot &s);
    void dropLock(bool unlinkFile);

    std::mutex m_mutex;
    QString m_folder;
    QString m_id;
    fileio::Fd m_lockFd;
};

// Writes snapshots on a thread of its own, so that the user-interface thread
// never waits for a disk. Requests are ordered: each supersedes the ones
// before it that have not run yet, and a write never overtakes a later
// removal, so a stale snapshot cannot come back after a save.
class SnapshotWriter
{
public:
    // What a request writes: the bytes are made on the writer thread (the
    // user-interface thread hands over a cheap copy of its buffer).
    struct Request
    {
        std::function<QByteArray()> bytes;
        std::optional<QString> file;
        QDateTime taken;
        DocumentFormat format;
    };

    explicit SnapshotWriter(SnapshotStore &store);
    // Finishes the request in progress and drops those not started.
    ~SnapshotWriter();

    void post(Request r);
    void postRemove();
    // Waits until every request posted so far has been carried out.
    void flush();
    // Writes at once on the calling thread, after whatever is in progress,
    // superseding what is queued.
    bool writeNow(const Snapshot &s);
    void removeNow();

    // Requests carried out so far (for tests and the benchmark).
    std::uint64_t completed() const;

    // Told after every snapshot written or not written (false), on the
    // thread that wrote it. Set before the first request.
    void setWriteReport(std::function<void(bool written)> report) { m_report = std::move(report); }

private:
    struct Job
    {
        std::uint64_t serial = 0;
        bool remove = false;
        Request request;
    };
    void run();

    SnapshotStore &m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<Job> m_pending;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_doneSerial = 0; // every request up to this one is carried out
    std::uint64_t m_completed = 0;
    std::mutex m_io;                // one file operation at a time
    std::uint64_t m_applied = 0;    // the newest request on disk (under m_io)
    bool m_stop = false;
    std::function<void(bool)> m_report;
    std::thread m_thread;
};

// The new text of a file about to be rewritten in place, kept durably in the
// snapshot folder ("<...>.rewrite": the file's path, its device and inode,
// the text's length and SHA-256, the text) from before the first byte of the
// file changes until the rewrite is on the disk. A later start finds an
// entry whose writer no longer runs: a file that holds the text whole needs
// nothing more; otherwise the text is offered back like a snapshot.
class RewriteJournal
{
public:
    // Writes the entry (to the disk) and holds it; valid() false (errno
    // telling why) when the folder or the entry cannot be written.
    RewriteJournal(const QString &folder, const QByteArray &target, dev_t device, ino_t inode,
                   const QByteArray &bytes);
    // Drops the hold; an entry not finished stays for the next start.
    ~RewriteJournal();
    RewriteJournal(const RewriteJournal &) = delete;
    RewriteJournal &operator=(const RewriteJournal &) = delete;

    bool valid() const { return m_valid; }
    // The rewrite is on the disk: the entry goes.
    void finish();

private:
    QByteArray m_folder;
    QByteArray m_path;
    std::unique_ptr<fileio::TempFile> m_file; // holds the entry's lock
    bool m_valid = false;
};
