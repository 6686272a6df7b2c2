#include "document/recovery.h"

#include "ui/prompter.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

RecoveryKeeper::RecoveryKeeper(EditorArea &editor, const std::optional<QString> &currentFile,
                               const QString &folder, Timing timing, QObject *parent)
    : QObject(parent), m_editor(editor), m_currentFile(currentFile), m_timing(timing), m_store(folder),
      m_writer(m_store)
{
    m_pause.setSingleShot(true);
    m_longest.setSingleShot(true);
    m_slicer.setSingleShot(true);
    m_slicer.setInterval(0);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::startSnapshot);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::startSnapshot);
    connect(&m_slicer, &QTimer::timeout, this, &RecoveryKeeper::copySlice);
    // Every change of the text, whoever makes it: typing, commands, undo.
    connect(&m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int, const char *, int, int, int, int, int, int, int) { onChanged(position); });
}

RecoveryKeeper::~RecoveryKeeper() = default;

namespace {

// The widget's UTF-8 bytes [from, to) into out, read on either side of the
// buffer's gap: asking for a range across it would make the widget move it,
// which costs as much as copying the text behind it.
void copyUtf8(const EditorArea &e, qsizetype from, qsizetype to, char *out)
{
    const auto gap = std::clamp(static_cast<qsizetype>(e.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION)), from, to);
    for (const auto &[a, b] : {std::pair{from, gap}, std::pair{gap, to}}) {
        if (b <= a)
            continue;
        const auto *p = reinterpret_cast<const char *>(e.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                                        static_cast<unsigned long>(a), long(b - a)));
        std::memcpy(out + (a - from), p, static_cast<std::size_t>(b - a));
    }
}

qsizetype utf8Length(const EditorArea &e) { return e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH); }

// What EditorArea::text() does with the widget's bytes: the snapshot holds
// exactly what a save writes.
QByteArray savedBytes(const QByteArray &utf8, const std::vector<cp950::SharedPair> &marks)
{
    const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    QByteArray out = cp950::fromUtf8(view);
    cp950::restoreSharedPairs(view, out, marks);
    return out;
}

} // namespace

void RecoveryKeeper::onChanged(qsizetype position)
{
    // A change inside the part already copied spoils the copy; one behind
    // it (typing at the end) does not, as that part is read afterwards.
    if (m_copy.active && position < m_copy.done)
        m_copy.done = 0;
    if (m_ending)
        return;
    m_discarded = false;
    m_pause.start(m_timing.pauseMs);
    if (!m_longest.isActive())
        m_longest.start(m_timing.longestMs);
}

SnapshotWriter::Request RecoveryKeeper::snapshotRequest() const
{
    const qsizetype length = utf8Length(m_editor);
    QByteArray utf8(length, Qt::Uninitialized);
    copyUtf8(m_editor, 0, length, utf8.data());
    return {[utf8, marks = m_editor.sharedPairMarks(0, length)] { return savedBytes(utf8, marks); }, m_currentFile,
            QDateTime::currentDateTimeUtc()};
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
    // The buffer of the last snapshot is used again once the writer is done
    // with it: fresh memory costs a page fault every 4 KB on first touch,
    // more than the copy itself.
    if (!m_copy.utf8.isDetached())
        m_copy.utf8 = QByteArray();
    m_copy.active = true;
    m_copy.done = 0;
    copySlice();
}

void RecoveryKeeper::copySlice()
{
    if (!m_copy.active)
        return;
    const qsizetype length = utf8Length(m_editor);
    m_copy.utf8.resize(length);
    const qsizetype end = std::min(length, m_copy.done + m_timing.sliceBytes);
    copyUtf8(m_editor, m_copy.done, end, m_copy.utf8.data() + m_copy.done);
    m_copy.done = end;
    if (end < length) {
        m_slicer.start();
        return;
    }
    m_copy.active = false;
    // The copy is the whole text as it stands now, so the marks read now
    // belong to it.
    m_writer.post({[utf8 = m_copy.utf8, marks = m_editor.sharedPairMarks(0, length)] { return savedBytes(utf8, marks); },
                   m_currentFile, QDateTime::currentDateTimeUtc()});
}

void RecoveryKeeper::cancelCopy()
{
    m_slicer.stop();
    m_copy.active = false;
    m_copy.utf8 = QByteArray();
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
        m_writer.writeNow({m_editor.text(), m_currentFile, QDateTime::currentDateTimeUtc()});
    else
        m_writer.removeNow();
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
