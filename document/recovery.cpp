#include "document/recovery.h"

#include "document/dialogs.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

RecoveryKeeper::RecoveryKeeper(EditorArea &editor, const std::optional<QString> &currentFile,
                               const QString &folder, Timing timing, QObject *parent)
    : QObject(parent), m_editor(editor), m_currentFile(currentFile), m_timing(timing), m_store(folder),
      m_writer(m_store)
{
    m_pause.setSingleShot(true);
    m_longest.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::takeSnapshot);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::takeSnapshot);
    // Every change of the text, whoever makes it: typing, commands, undo.
    connect(&m_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int, const char *, int, int, int, int, int, int, int) { onChanged(); });
}

RecoveryKeeper::~RecoveryKeeper() = default;

void RecoveryKeeper::onChanged()
{
    if (m_ending)
        return;
    m_discarded = false;
    m_pause.start(m_timing.pauseMs);
    if (!m_longest.isActive())
        m_longest.start(m_timing.longestMs);
}

SnapshotWriter::Request RecoveryKeeper::snapshotRequest() const
{
    // One copy of the widget's UTF-8 buffer, taken without moving its gap;
    // the conversion below is what EditorArea::text() does, so the snapshot
    // holds exactly the bytes a save writes.
    const auto length = static_cast<qsizetype>(m_editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    QByteArray utf8(length, Qt::Uninitialized);
    m_editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                           static_cast<void *>(utf8.data()));
    return {[utf8] { return cp950::fromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size()))); },
            m_currentFile, QDateTime::currentDateTimeUtc()};
}

void RecoveryKeeper::takeSnapshot()
{
    m_pause.stop();
    m_longest.stop();
    if (m_ending)
        return;
    if (m_editor.isModified())
        m_writer.post(snapshotRequest());
    else
        m_writer.postRemove();
}

void RecoveryKeeper::settle()
{
    if (m_editor.isModified() || m_ending)
        return;
    m_pause.stop();
    m_longest.stop();
    m_writer.postRemove();
}

void RecoveryKeeper::discard()
{
    m_pause.stop();
    m_longest.stop();
    m_discarded = true;
    m_writer.postRemove();
}

void RecoveryKeeper::keepNow()
{
    m_pause.stop();
    m_longest.stop();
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

RecoveryKeeper::Answer askRestore(QWidget *parent, const Snapshot &s)
{
    const QString caption = QStringLiteral("復原未存檔的文字");
    const QString text = restoreQuestionText(s);
    messages::shownBoxes().push_back({text, caption, QMessageBox::Question});
    auto &queue = messages::queuedConfirmations();
    if (!queue.empty()) {
        const bool restore = queue.front();
        queue.pop_front();
        return restore ? RecoveryKeeper::Answer::Restore : RecoveryKeeper::Answer::Discard;
    }
    if (messages::answerAutomatically())
        return RecoveryKeeper::Answer::Later;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton *restore = box.addButton(QStringLiteral("復原(&R)"), QMessageBox::YesRole);
    QPushButton *discard = box.addButton(QStringLiteral("捨棄(&D)"), QMessageBox::NoRole);
    QPushButton *later = box.addButton(QStringLiteral("稍後(&L)"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == restore)
        return RecoveryKeeper::Answer::Restore;
    if (box.clickedButton() == discard)
        return RecoveryKeeper::Answer::Discard;
    return RecoveryKeeper::Answer::Later;
}
