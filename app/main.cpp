// Start-up: the application, its title and icon, the three windows in their
// order, the message loop, and exit.
#include "app/errorbox.h"
#include "app/forms.h"
#include "app/termination.h"
#include "app/tform1.h"
#include "document/recovery.h"
#include "help/unit2.h"
#include "preview/tform3.h"
#include "resources/icons.h"

#include <QApplication>
#include <QTimer>

namespace {

// The message loop shows any error that escapes a handler, and goes on.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const PlumoraError &e) {
            errorbox::show(e.message());
        } catch (const std::exception &e) {
            errorbox::show(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

// Unsaved text outlives a crash, a kill and the end of the session: it is
// kept in snapshots, offered back at the next start, and a termination
// signal or the session's end keeps it and ends the program normally.
void keepUnsavedText(QApplication &app)
{
    Form1->keepSnapshots(defaultSnapshotFolder());
    endNormallyOnTermination(app, [] { Form1->recovery()->keepNow(); });
    QTimer::singleShot(0, Form1, &TForm1::offerRecoveredText);
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumora 3.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("plumora"));
    QApplication::setWindowIcon(applicationIcon());

    Form1 = new TForm1;
    Form1->show();
    // The hidden windows are made while the window system maps the main one.
    QTimer::singleShot(0, &app, createSecondaryForms);
    keepUnsavedText(app);
    const int rc = app.exec();
    Form1->recovery()->finish();
    delete Form3;
    delete Form2;
    delete Form1;
    return rc;
}
