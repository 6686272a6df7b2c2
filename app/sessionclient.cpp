#include "app/sessionclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const char kVariable[] = "SESSION_MANAGER";
// The manager's address, taken from the environment before the toolkit
// could see it.
QByteArray &managerAddress()
{
    static QByteArray address;
    return address;
}

// libICE's default ends the process when the manager's connection breaks,
// unsaved text and all; here the broken connection is just closed.
void ignoreIoError(IceConn) {}

void setManagerProperty(SmcConn smc, const char *name, const char *type, std::vector<QByteArray> values)
{
    std::vector<SmPropValue> vals;
    for (QByteArray &v : values)
        vals.push_back({static_cast<int>(v.size()), v.data()});
    SmProp prop{const_cast<char *>(name), const_cast<char *>(type), static_cast<int>(vals.size()), vals.data()};
    SmProp *props[] = {&prop};
    SmcSetProperties(smc, 1, props);
}

} // namespace

struct SessionClient::Connection
{
    QObject *owner = nullptr;
    Handlers handlers;
    SmcConn smc = nullptr;
    QSocketNotifier *notifier = nullptr;
    bool saving = false; // a SaveYourself not yet answered with SaveYourselfDone

    void finishSave(bool success)
    {
        if (!saving)
            return;
        saving = false;
        SmcSaveYourselfDone(smc, success ? True : False);
    }

    void close()
    {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater(); // it may be the one calling
        }
        notifier = nullptr;
        if (smc)
            SmcCloseConnection(smc, 0, nullptr);
        smc = nullptr;
    }

    static Connection *of(SmPointer data) { return static_cast<Connection *>(data); }

    static void saveYourself(SmcConn, SmPointer data, int, Bool shutdown, int interactStyle, Bool)
    {
        Connection *c = of(data);
        c->saving = true;
        const bool kept = c->handlers.keepText();
        // A checkpoint goes on whatever happened; so does a shutdown that
        // loses nothing, or one that leaves no room to ask.
        if (kept || !shutdown || interactStyle == SmInteractStyleNone) {
            c->finishSave(kept);
            return;
        }
        const int dialog = interactStyle == SmInteractStyleAny ? SmDialogNormal : SmDialogError;
        if (!SmcInteractRequest(c->smc, dialog, &Connection::interact, data))
            c->finishSave(false);
    }

    // The manager lets us ask. The question waits for the event loop, out
    // of libSM's message processing.
    static void interact(SmcConn, SmPointer data)
    {
        Connection *c = of(data);
        QMetaObject::invokeMethod(
            c->owner,
            [c] {
                if (!c->saving || !c->smc)
                    return; // the shutdown was called off meanwhile
                const bool goOn = c->handlers.confirmLoss();
                if (!c->saving || !c->smc)
                    return;
                SmcInteractDone(c->smc, goOn ? False : True); // True cancels the shutdown
                c->finishSave(goOn);
            },
            Qt::QueuedConnection);
    }

    static void die(SmcConn, SmPointer data) { of(data)->handlers.end(); }

    static void saveComplete(SmcConn, SmPointer) {}

    static void shutdownCancelled(SmcConn, SmPointer data) { of(data)->finishSave(false); }
};

void SessionClient::replaceToolkitClient()
{
    managerAddress() = qgetenv(kVariable);
    qunsetenv(kVariable);
}

SessionClient::SessionClient(Handlers handlers, QObject *parent)
    : QObject(parent), m_connection(std::make_unique<Connection>())
{
    Connection &c = *m_connection;
    c.owner = this;
    c.handlers = std::move(handlers);
    QByteArray address = managerAddress();
    if (address.isEmpty())
        return;
    // Programs started from here belong to the session as well.
    qputenv(kVariable, address);

    IceSetIOErrorHandler(ignoreIoError);
    SmcCallbacks cb{};
    cb.save_yourself = {&Connection::saveYourself, &c};
    cb.die = {&Connection::die, &c};
    cb.save_complete = {&Connection::saveComplete, &c};
    cb.shutdown_cancelled = {&Connection::shutdownCancelled, &c};
    char *clientId = nullptr;
    char error[256] = "";
    c.smc = SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                              SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask
                                  | SmcShutdownCancelledProcMask,
                              &cb, nullptr, &clientId, sizeof error, error);
    std::free(clientId);
    if (!c.smc) {
        qWarning("Plumora: no connection to the session manager: %s", error);
        return;
    }

    // What the manager needs to start the program again at the next login,
    // where it offers back the text it kept.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    setManagerProperty(c.smc, SmProgram, SmARRAY8, {program});
    setManagerProperty(c.smc, SmRestartCommand, SmLISTofARRAY8, {program});
    setManagerProperty(c.smc, SmCloneCommand, SmLISTofARRAY8, {program});
    if (const passwd *user = ::getpwuid(::geteuid()))
        setManagerProperty(c.smc, SmUserID, SmARRAY8, {QByteArray(user->pw_name)});
    setManagerProperty(c.smc, SmRestartStyleHint, SmCARD8, {QByteArray(1, char(SmRestartIfRunning))});

    IceConn ice = SmcGetIceConnection(c.smc);
    c.notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
    connect(c.notifier, &QSocketNotifier::activated, this, [this, ice] {
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
            m_connection->close();
    });
}

SessionClient::~SessionClient() { m_connection->close(); }

bool SessionClient::connected() const { return m_connection->smc != nullptr; }
