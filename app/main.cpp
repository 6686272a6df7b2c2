// Start-up: the application, its title and icon, the three windows in their
// order, the message loop, and exit.
#include "app/errorbox.h"
#include "app/forms.h"
#include "app/tform1.h"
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
    const int rc = app.exec();
    delete Form3;
    delete Form2;
    delete Form1;
    return rc;
}
