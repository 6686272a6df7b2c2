// TForm1's document-file handlers, the question before closing, and the
// snapshots that keep unsaved text through an abnormal end.
#include "app/tform1.h"
#include "document/filecommands.h"
#include "document/recovery.h"
#include "text/editorarea.h"

#include <QApplication>
#include <QCloseEvent>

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

void TForm1::keepSnapshots(const QString &folder, int pauseMs, int longestMs)
{
    m_recovery = std::make_unique<RecoveryKeeper>(*Memo1, CurrentFile, folder,
                                                  RecoveryKeeper::Timing{pauseMs, longestMs});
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

void TForm1::restoreSnapshot(const Snapshot &s)
{
    Memo1->setText(s.bytes); // marks the text changed: it was never saved
    CurrentFile = s.file;
    setWindowTitle(FileCommands::captionFor(CurrentFile));
}
