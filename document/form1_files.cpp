// TForm1's document-file handlers and the question before closing.
#include "app/tform1.h"
#include "document/filecommands.h"

#include <QApplication>
#include <QCloseEvent>

void TForm1::N7Click(QObject *) { m_files->newDocument(); }
void TForm1::SpeedButton18Click(QObject *) { m_files->open(); }
void TForm1::N27Click(QObject *) { m_files->save(); }
void TForm1::SpeedButton19Click(QObject *) { m_files->saveAs(); }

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
    e->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
