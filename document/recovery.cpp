#include "document/recovery.h"

#include "ui/prompter.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QLocale>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

RecoveryKeeper::RecoveryKeeper(EditorArea &editor, const std::optional<QString> &currentFile,
                               const QString &folder, Timing timing, QObject *parent)
    : QObject(parent), m_editor(editor), m_currentFile(currentFile), m_timing(timing), m_store(folder),
      m_writer(m_store)
{
    m_pause.setSingleShot(true);
    m_longest.setSingleShot(true);
    m_slicer.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::startSnapshot);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::startSnapshot);
    connect(&m_slicer, &QTimer::timeout, this, &RecoveryKeeper::copySlice);
    // A snapshot past the file-size limit fails like one on a full disk,
    // instead of ending the program with its text.
    std::signal(SIGXFSZ, SIG_IGN);
    m_writer.setWriteReport([this](bool written) {
        QMetaObject::invokeMethod(
            this,
            [this, written] {
                if (written == m_snapshotsWork)
                    return;
                m_snapshotsWork = written;
                emit snapshotsWorkChanged(written);
            },
            Qt::QueuedConnection);
    });
    // Every change of the text, whoever makes it: typing, commands, undo.
    connect(&m_editor, &EditorArea::textChanging, this, [this](std::int64_t position) { onChanged(position); });
}

RecoveryKeeper::~RecoveryKeeper()
{
    // A buffer being prepared tells this object when it is ready.
    if (m_prepared.valid())
        m_prepared.wait();
}

namespace {

// Texts this small are copied into memory taken on the spot.
constexpr qsizetype kPrepareFrom = 64 << 10;
// How often a copy that waits for the writer to let go of its buffer looks.
constexpr int kBufferBusyMs = 20;
// Between two slices of a copy: the keys that came meanwhile, and whatever
// they bring (the repaint), go first.
constexpr int kSliceGapMs = 1;

// Memory for a copy of `size` bytes, every page of it touched: fresh memory
// costs a page fault every 4 KB on first touch, more than the copy itself.
QByteArray preparedBuffer(qsizetype size)
{
    QByteArray buffer(size, Qt::Uninitialized);
    char *data = buffer.data();
    for (qsizetype at = 0; at < size; at += 4096)
        data[at] = 0;
    if (size > 0)
        data[size - 1] = 0;
    buffer.resize(0); // the memory stays
    return buffer;
}

} // namespace

void RecoveryKeeper::prepareBuffer(qsizetype length)
{
    if (m_prepared.valid())
        return;
    // Room for the typing that goes on while the buffer is in use.
    const qsizetype size = length + length / 8 + (1 << 20);
    m_prepared = std::async(std::launch::async, [this, size] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); // typing comes first
        QByteArray buffer = preparedBuffer(size);
        QMetaObject::invokeMethod(this, &RecoveryKeeper::bufferPrepared, Qt::QueuedConnection);
        return buffer;
    });
}

void RecoveryKeeper::bufferPrepared()
{
    if (!m_prepared.valid())
        return;
    QByteArray buffer = m_prepared.get();
    if (m_copy.utf8.capacity() == 0) {
        m_copy.utf8 = std::move(buffer);
        m_copy.done = 0;
    }
    copySlice();
}

void RecoveryKeeper::onChanged(qsizetype position)
{
    // The copy keeps what comes before the change: typing at the end leaves
    // all of it, for this snapshot and the next.
    m_copy.done = std::min(m_copy.done, position);
    if (m_ending)
        return;
    m_discarded = false;
    // The memory for the first snapshot is made ready before it is due.
    if (m_copy.utf8.capacity() == 0 && !m_editor.isLoading() && m_editor.utf8Length() >= kPrepareFrom)
        prepareBuffer(m_editor.utf8Length());
    m_pause.start(m_timing.pauseMs);
    if (!m_longest.isActive())
        m_longest.start(m_timing.longestMs);
}

SnapshotWriter::Request RecoveryKeeper::snapshotRequest() const
{
    return {[copy = m_editor.copyText()] { return copy.fileBytes(); }, m_currentFile, QDateTime::currentDateTimeUtc(),
            m_editor.format()};
}

void RecoveryKeeper::startSnapshot()
{
    m_pause.stop();
    m_longest.stop();
    if (m_ending)
        return;
    if (!m_editor.isModified()) {
        cancelCopy();
        m_writer.postRemove();
        return;
    }
    m_copy.active = true;
    copySlice();
}

void RecoveryKeeper::copySlice()
{
    if (!m_copy.active)
        return;
    const qsizetype length = m_editor.utf8Length();
    if (length >= kPrepareFrom) {
        // A large text goes into memory made ready on another thread, and
        // into the buffer of the last snapshot once the writer is done with
        // it: only what changed since is copied again.
        if (m_copy.utf8.capacity() == 0 || m_prepared.valid()) {
            prepareBuffer(length);
            return;
        }
        if (!m_copy.utf8.isDetached()) {
            m_slicer.start(kBufferBusyMs);
            return;
        }
    }
    m_copy.utf8.resize(length);
    m_copy.done = std::min(m_copy.done, length);
    const qsizetype end = std::min(length, m_copy.done + m_timing.sliceBytes);
    m_editor.copyUtf8(m_copy.done, end, m_copy.utf8.data() + m_copy.done);
    m_copy.done = end;
    if (end < length) {
        m_slicer.start(kSliceGapMs);
        return;
    }
    m_copy.active = false;
    // The copy is the whole text as it stands now, so the marks read now
    // belong to it.
    m_writer.post({[copy = TextCopy{m_copy.utf8, m_editor.sharedPairMarks(0, length), m_editor.format()}] { return copy.fileBytes(); },
                   m_currentFile, QDateTime::currentDateTimeUtc(), m_editor.format()});
}

void RecoveryKeeper::cancelCopy()
{
    m_slicer.stop();
    m_copy.active = false;
    m_copy.utf8 = QByteArray();
    m_copy.done = 0;
}

void RecoveryKeeper::settle()
{
    if (m_editor.isModified() || m_ending)
        return;
    m_pause.stop();
    m_longest.stop();
    cancelCopy();
    m_writer.postRemove();
}

void RecoveryKeeper::discard()
{
    m_pause.stop();
    m_longest.stop();
    cancelCopy();
    m_discarded = true;
    m_writer.postRemove();
}

void RecoveryKeeper::keepNow()
{
    m_pause.stop();
    m_longest.stop();
    cancelCopy();
    if (m_ending)
        return;
    m_ending = true;
    if (m_editor.isModified() && !m_discarded)
        m_writer.writeNow({m_editor.fileBytes(), m_currentFile, QDateTime::currentDateTimeUtc(), m_editor.format()});
    else
        m_writer.removeNow();
}

bool RecoveryKeeper::keepForSession()
{
    if (m_ending || m_discarded || !m_editor.isModified())
        return true;
    m_pause.stop();
    m_longest.stop();
    cancelCopy();
    return m_writer.writeNow({m_editor.fileBytes(), m_currentFile, QDateTime::currentDateTimeUtc(), m_editor.format()});
}

void RecoveryKeeper::finish()
{
    m_pause.stop();
    m_longest.stop();
    cancelCopy();
    if (m_ending)
        return;
    if (m_editor.isModified() && !m_discarded)
        keepNow(); // the program ended without the question: the text is kept
    else {
        m_ending = true;
        m_writer.removeNow();
    }
}

void RecoveryKeeper::offerRestore(const Question &ask, const Restorer &restore)
{
    std::vector<SnapshotStore::Orphan> found = m_store.orphans();
    for (SnapshotStore::Orphan &orphan : found) {
        const Answer answer = ask(orphan.snapshot());
        // A signal during the question ends the program: the snapshots stay
        // for the next start, whatever the box returned.
        if (m_ending)
            return;
        // A large text is read only now that it is wanted.
        if (answer == Answer::Restore && !orphan.readText())
            continue;
        if (answer == Answer::Restore) {
            // Whatever this instance wrote before is superseded by the text
            // restored, whose snapshot it now keeps as its own.
            m_writer.removeNow();
            restore(orphan.snapshot());
            m_store.adopt(std::move(orphan));
            return;
        }
        if (answer == Answer::Discard)
            m_store.discard(std::move(orphan));
    }
}

QString restoreQuestionText(const Snapshot &s)
{
    const QString file = s.file ? *s.file : QStringLiteral("未命名");
    const QString when = s.taken.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return QStringLiteral("Plumora 上次沒有正常結束，留下了未存檔的文字。\n\n檔案：%1\n時間：%2\n\n要復原這份文字嗎？")
        .arg(file, when);
}

QString restoreQuestionCaption() { return QStringLiteral("復原未存檔的文字"); }

RecoveryKeeper::Answer askRestore(Prompter &prompter, const Snapshot &s)
{
    return prompter.confirm(restoreQuestionText(s), restoreQuestionCaption()) ? RecoveryKeeper::Answer::Restore
                                                                               : RecoveryKeeper::Answer::Discard;
}
