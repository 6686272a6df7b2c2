// The program as a client of the desktop's session manager (XSMP, the
// manager named by SESSION_MANAGER), through libSM.
//
// The manager asks every client to save its data, either for a checkpoint
// (the session goes on) or before a shutdown (a Die follows once every
// client is done, unless one of them cancels). Qt's own client hands both to
// the application as the same commitDataRequest, and ends the application
// with a Quit event at the Die, so it cannot tell a checkpoint from a logout.
// This client takes its place: a save keeps the text and the program goes
// on; only the Die ends it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class SessionClient : public QObject
{
    Q_OBJECT

public:
    struct Handlers
    {
        // Keeps the text now (a snapshot); false when it could not be kept
        // and there is unsaved text that would be lost.
        std::function<bool()> keepText;
        // Before a shutdown whose text could not be kept, with the
        // manager's leave to ask: the unsaved-text question, true to go on.
        std::function<bool()> confirmLoss;
        // The session ends: keep what can be kept and end the program.
        std::function<void()> end;
    };

    // Call before the application object exists: it keeps Qt's own client
    // from connecting, so that this one is the program's only one.
    static void replaceToolkitClient();

    // Connects to the session manager, if there is one.
    SessionClient(Handlers handlers, QObject *parent = nullptr);
    ~SessionClient() override;

    bool connected() const;

    struct Connection; // libSM's side, and the save in progress

private:
    std::unique_ptr<Connection> m_connection;
};
