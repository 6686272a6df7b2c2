// Start-up: the command line, the application, its title, icon and
// language, the main window (the others when first needed), the message
// loop, and exit.
#include "app/commandline.h"
#include "app/errorbox.h"
#include "app/forms.h"
#include "app/sessionclient.h"
#include "app/startupwarmup.h"
#include "app/termination.h"
#include "app/tform1.h"
#include "app/translations.h"
#include "document/recovery.h"
#include "help/unit2.h"
#include "preview/previewwarmup.h"
#include "preview/tform3.h"
#include "preview/webbrowser.h"
#include "resources/icons.h"
#include "ui/startstyle.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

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

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help, --version and a refused command line end here, before any window
// (or display) exists; returns the exit code, or -1 to start.
int answerCommandLine(const CommandLine &commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        print(stdout, usageText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return 0;
    case CommandLine::Action::Refuse:
        print(stderr, QStringLiteral("plumora: %1\n").arg(commandLine.error) + usageText());
        return 2;
    case CommandLine::Action::Start:
        break;
    }
    for (const QString &file : commandLine.ignored)
        print(stderr, QStringLiteral("plumora: 一次只開啟一個檔案，略過 %1\n").arg(file));
    return -1;
}

// Unsaved text outlives a crash, a kill and the end of the session: it is
// kept in snapshots (offered back at the next start), and a termination
// signal or the session's end keeps it and ends the program normally. A
// checkpoint of the session keeps it, and the program goes on.
void keepUnsavedText(QApplication &app)
{
    Form1->keepSnapshots(defaultSnapshotFolder());
    const auto end = [] {
        Form1->recovery()->keepNow();
        QCoreApplication::exit(0); // as at a signal: no window may refuse now
    };
    endNormallyOnTermination(app, [] { Form1->recovery()->keepNow(); });
    new SessionClient({[] { return Form1->recovery()->keepForSession(); },
                       [] { return Form1->letTextGoAtSessionEnd(); }, end},
                      &app);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (const int rc = answerCommandLine(commandLine); rc >= 0)
        return rc;

    SessionClient::replaceToolkitClient();
    // What the start needs but no window does (the font configuration
    // above all) is read on another thread while this one connects to the
    // display.
    StartUpWarmUp warmUp;
    TApplication app(argc, argv);
    warmUp.applicationReady();
    // The program's name: the class of its windows (WM_CLASS "plumora",
    // "Plumora", which the desktop entry's StartupWMClass names, so that
    // docks put the windows with the launcher) and its name for screen
    // readers. The title "Plumora 3.0" is the windows' own.
    QApplication::setStyle(new StartStyle);
    QApplication::setApplicationName(QStringLiteral("Plumora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.plumora.Plumora"));
    QApplication::setWindowIcon(applicationIcon());
    installQtTranslations();

    Form1 = new TForm1;
    Form1->show();
    // The help and preview windows are made when they are first shown, and
    // the preview's web engine starts once the writer is writing.
    new PreviewWarmUp(*Form1->Memo1, [] {
        if (!Form3)
            Form3 = new TForm3;
        return Form3->WB->prepareStep();
    }, &app);
    keepUnsavedText(app);
    // Once the window is up: the text an earlier instance left unsaved is
    // offered back, then a file from the desktop opens as the open command
    // opens it (a failure shows its error box).
    QTimer::singleShot(0, Form1, [file = commandLine.file] { Form1->startUp(file); });
    const int rc = app.exec();
    warmUp.finish();
    Form1->recovery()->finish();
    delete Form3;
    delete Form2;
    delete Form1;
    return rc;
}
