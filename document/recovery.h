// Keeps the editor area's unsaved text in a snapshot (see snapshots.h) and
// offers the snapshots of instances that ended abnormally back at start.
//
// While the text has unsaved changes a snapshot is written a second after
// the typing pauses, and a snapshot is started at most three and a half
// seconds after a change while typing goes on: with the copy, the conversion
// and the write of even a 20 MB post, a kill loses at most the last 5 s of
// steady typing, and at most the last 2 s once it stops. The user-interface
// thread only copies the widget's buffer, into memory made ready on another
// thread, in slices between events so that a key never waits for a whole
// copy, and from the second snapshot on only what changed since the last;
// the conversion to the saved bytes and the disk work run on the writer
// thread.
// Once the text is clean again (saved, a new or opened document, or the user
// let it go) the snapshot goes.
#pragma once

#include "document/snapshots.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <future>
#include <optional>

class EditorArea;
class Prompter;

class RecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int pauseMs = 1000;   // after the last change
        int longestMs = 3500; // from the first change not yet in a snapshot
        qsizetype sliceBytes = 1 << 20; // copied between two events
    };

    RecoveryKeeper(EditorArea &editor, const std::optional<QString> &currentFile, const QString &folder,
                   Timing timing, QObject *parent = nullptr);
    RecoveryKeeper(EditorArea &editor, const std::optional<QString> &currentFile, const QString &folder,
                   QObject *parent = nullptr)
        : RecoveryKeeper(editor, currentFile, folder, Timing{}, parent)
    {
    }
    ~RecoveryKeeper() override;

    // After a file command: once the text is clean, its snapshot goes.
    void settle();
    // The user let the unsaved text go (closing after the question).
    void discard();
    // The program is told to end (a signal, the session's end): the snapshot
    // is written at once, on this thread, and kept for the next start.
    void keepNow();
    bool ending() const { return m_ending; }
    // The session manager saves the session (a checkpoint, or before a
    // logout): the snapshot is written at once, on this thread, and the
    // program goes on. False when unsaved text could not be kept.
    bool keepForSession();
    // A normal end of the program: a clean or discarded text leaves nothing
    // behind; any other unsaved text is kept.
    void finish();

    enum class Answer { Restore, Discard, Later };
    using Question = std::function<Answer(const Snapshot &)>;
    using Restorer = std::function<void(const Snapshot &)>;
    // Offers the snapshots of instances that no longer run, newest first,
    // until one is restored; the others wait for a later start. A declined
    // snapshot is deleted; Later keeps it.
    void offerRestore(const Question &ask, const Restorer &restore);

    // Starts a snapshot of the text as it stands (what the timers do).
    void startSnapshot();
    // The snapshot of the text as it stands, for the writer thread, in one
    // go: the widget's buffer is copied here, converted there.
    SnapshotWriter::Request snapshotRequest() const;

    SnapshotStore &store() { return m_store; }
    SnapshotWriter &writer() { return m_writer; }

    // Whether the last snapshot could be written (true before the first).
    bool snapshotsWork() const { return m_snapshotsWork; }

signals:
    // Snapshots stopped being written (false) or are written again (true):
    // once at each change, on this object's thread.
    void snapshotsWorkChanged(bool working);

private:
    void onChanged(qsizetype position);
    void copySlice();
    void cancelCopy();
    // Prepares the copy's buffer for a text of `length` on a thread of its
    // own; a copy waiting for it goes on once it is ready.
    void prepareBuffer(qsizetype length);
    void bufferPrepared();

    EditorArea &m_editor;
    const std::optional<QString> &m_currentFile;
    Timing m_timing;
    SnapshotStore m_store;
    SnapshotWriter m_writer;
    QTimer m_pause;
    QTimer m_longest;
    // The copy: the widget's bytes [0, done) are in utf8, also between two
    // snapshots (a change moves done back to its position). Kept for the
    // next snapshot while the text stays changed.
    struct Copy
    {
        bool active = false;
        QByteArray utf8;
        qsizetype done = 0;
    } m_copy;
    QTimer m_slicer;
    std::future<QByteArray> m_prepared;
    bool m_ending = false;
    bool m_discarded = false;
    bool m_snapshotsWork = true;
};

// The question at start, in the program's language: restore the text that
// was left unsaved in `file` (or an untitled document) at `taken`? OK (the
// default) restores, Cancel deletes the snapshot.
RecoveryKeeper::Answer askRestore(Prompter &prompter, const Snapshot &s);
QString restoreQuestionText(const Snapshot &s);
QString restoreQuestionCaption();
