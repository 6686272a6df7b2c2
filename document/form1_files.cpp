// TForm1's document-file handlers, the question before closing, and the
// snapshots that keep unsaved text through an abnormal end.
#include "app/snapshotnotice.h"
#include "app/tform1.h"
#include "document/filecommands.h"
#include "document/recovery.h"
#include "document/textfile.h"
#include "document/finddialog.h"
#include "text/documentformat.h"
#include "text/editorarea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStatusBar>
#include <QTimer>

#include <functional>

namespace {

// Before the application quits, the toolkit closes its visible windows; a
// main window hidden in the notification area would be passed over, and its
// unsaved text lost without a question. So every quit first goes through the
// main window's close, which asks, and a refused close refuses the quit.
class QuitThroughMainWindow : public QObject
{
public:
    QuitThroughMainWindow(QObject *parent, std::function<bool()> closeMainWindow)
        : QObject(parent)
        , m_closeMainWindow(std::move(closeMainWindow))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != qApp || event->type() != QEvent::Quit || m_closeMainWindow())
            return false;
        event->ignore();
        return true;
    }

private:
    std::function<bool()> m_closeMainWindow;
};

} // namespace

void TForm1::N7Click(QObject *)
{
    m_files->newDocument();
    settleRecovery();
}

void TForm1::SpeedButton18Click(QObject *)
{
    m_files->open();
    settleRecovery();
}

void TForm1::N27Click(QObject *)
{
    m_files->save();
    settleRecovery();
}

void TForm1::SpeedButton19Click(QObject *)
{
    m_files->saveAs();
    settleRecovery();
}

bool TForm1::confirmClose() { return m_files->confirmClose(); }

void TForm1::setupClosePaths()
{
    // The program ends when the main window closes, never because some other
    // window was the last one on screen: the main window may be hidden in
    // the notification area meanwhile, with unsaved text.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    new QuitThroughMainWindow(this, [this] { return m_closeConfirmed || close(); });
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Unsaved text is not lost without a question; closing the main window
    // otherwise ends the program, whatever other windows are open.
    if (!m_closeConfirmed && !confirmClose()) {
        e->ignore();
        return;
    }
    m_closeConfirmed = true;
    // The user let the text go: no snapshot offers it back.
    if (m_recovery)
        m_recovery->discard();
    e->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TForm1::letTextGoAtSessionEnd()
{
    if (!confirmClose())
        return false;
    if (m_recovery)
        m_recovery->discard();
    return true;
}

void TForm1::keepSnapshots(const QString &folder, int pauseMs, int longestMs)
{
    m_recovery = std::make_unique<RecoveryKeeper>(*Memo1, CurrentFile, folder,
                                                  RecoveryKeeper::Timing{pauseMs, longestMs});
    // The writer hears once when snapshots stop working, and once when they
    // work again; until then the status bar looks as it always does.
    if (!m_snapshotNotice) {
        m_snapshotNotice = new SnapshotNotice(StatusBar1);
        StatusBar1->addPermanentWidget(m_snapshotNotice);
    }
    m_snapshotNotice->report(true);
    m_snapshotNotice->hide();
    connect(m_recovery.get(), &RecoveryKeeper::snapshotsWorkChanged, m_snapshotNotice, &SnapshotNotice::report);
    // A file rewritten in place keeps its new text there until it is whole.
    textfile::setJournalFolder(folder);
}

void TForm1::settleRecovery()
{
    if (m_recovery)
        m_recovery->settle();
}

void TForm1::offerRecoveredText()
{
    if (!m_recovery)
        return;
    m_recovery->offerRestore([this](const Snapshot &s) { return askRestore(*m_prompter, s); },
                             [this](const Snapshot &s) { restoreSnapshot(s); });
}

void TForm1::startUp(const QString &givenFile)
{
    // Loading a file turns the event loop; a restore question let in there
    // would put its text into the editor in the middle of the load, and the
    // load would then pass the restored text off as the file's.
    offerRecoveredText();
    if (!givenFile.isEmpty())
        openGivenFile(givenFile);
}

void TForm1::setupFormatFields()
{
    m_replacedNotice = new QLabel(StatusBar1);
    m_replacedNotice->setObjectName(QStringLiteral("ReplacedNotice"));
    m_replacedNotice->hide();
    StatusBar1->addWidget(m_replacedNotice, 1);
    m_replacedHide = new QTimer(this);
    m_replacedHide->setSingleShot(true);
    m_replacedHide->setInterval(15000);
    connect(m_replacedHide, &QTimer::timeout, m_replacedNotice, &QWidget::hide);
    m_formatField = new QLabel(StatusBar1);
    m_formatField->setObjectName(QStringLiteral("FormatField"));
    m_formatField->hide();
    StatusBar1->addPermanentWidget(m_formatField);
    connect(Memo1, &EditorArea::formatChanged, this, &TForm1::showDocumentFormat);
    connect(Memo1, &EditorArea::charactersReplaced, this, &TForm1::reportReplacedCharacters);
    showDocumentFormat();
}

void TForm1::showDocumentFormat()
{
    // A Big5 document shows the bar as it always is: its caret field only.
    const DocumentFormat &format = Memo1->format();
    m_formatField->setText(docformat::displayName(format));
    m_formatField->setVisible(format.unicode());
    FindDialog1->setUtf8(format.unicode());
    ReplaceDialog1->setUtf8(format.unicode());
}

void TForm1::reportReplacedCharacters(int count)
{
    m_replacedNotice->setText(FileCommands::replacedCharactersText(count));
    m_replacedNotice->show();
    m_replacedHide->start();
}

void TForm1::restoreSnapshot(const Snapshot &s)
{
    textfile::setText(*Memo1, s.bytes, s.format); // marks the text changed: it was never saved
    CurrentFile = s.file;
    setWindowTitle(FileCommands::captionFor(CurrentFile));
}
