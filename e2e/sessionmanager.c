/* A desktop session manager for the end-to-end cases: the server side of
 * XSMP through libSM and libICE, driven line by line on standard input, and
 * telling on standard output what its clients do.
 *
 * First line out: "SESSION_MANAGER <network ids>", to put into the
 * client's environment. Then, one line each:
 *
 *   out: client <id>                  a client registered
 *        interact-request <normal|error>
 *        interact-done <0|1>          1: the client cancels the shutdown
 *        save-done <0|1>              SaveYourselfDone and its success
 *        closed                       the client closed its connection
 *
 *   in:  save <0|1> <none|errors|any> SaveYourself (SmSaveBoth) to every
 *                                     client: shutdown or not, interact style
 *        interact                     grants the interaction asked for
 *        die | cancelled | complete   Die, ShutdownCancelled, SaveComplete
 *        quit
 *
 * Any connection is accepted (host-based authentication says yes), so no
 * ICE authority file is needed. Its listening sockets are removed when it
 * ends, on "quit", at the end of its input or on SIGTERM.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Bounds the client table and the list of connections still being set up; the poll arrays in
   main() are sized from it for both. */
#define MAX_CLIENTS 8
#define MAX_LISTEN 8

/* Written by the signal handler and read by the main loop, so it has the type that may be shared
   that way. */
static volatile sig_atomic_t stopping;

static void stop(int signo) { (void)signo, stopping = 1; }

/* clients[i] and connections[i] belong together; only the first clientCount entries count. The
   connection is kept beside its client so that main() can poll it and find the client again when
   the connection breaks. */
static SmsConn clients[MAX_CLIENTS];
static IceConn connections[MAX_CLIENTS];
static int clientCount;

/* The format must take exactly one string. The flush matters when standard output is a pipe:
   buffered there, a line would not reach a test that waits for it. */
static void say(const char *format, const char *value)
{
    printf(format, value);
    putchar('\n');
    fflush(stdout);
}

static Bool acceptAnyHost(char *hostname)
{
    (void)hostname;
    return True;
}

/* The default handler of libICE ends the process on a broken connection. This one returns, so
   IceProcessMessages reports the I/O error and main() drops that connection alone. */
static void ignoreIoError(IceConn connection) { (void)connection; }

/* A client that names an id from an earlier session gets it back unchecked; one without gets a new
   id. Returning 1 accepts the registration. */
static Status registerClient(SmsConn conn, SmPointer data, char *previousId)
{
    (void)data;
    char *id = previousId ? previousId : SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    say("client %s", id);
    return 1;
}

static void interactRequest(SmsConn conn, SmPointer data, int dialogType)
{
    (void)conn, (void)data;
    say("interact-request %s", dialogType == SmDialogError ? "error" : "normal");
}

static void interactDone(SmsConn conn, SmPointer data, Bool cancelShutdown)
{
    (void)conn, (void)data;
    say("interact-done %s", cancelShutdown ? "1" : "0");
}

/* Starts no save: a client's own request is read and dropped, and saves come only from the "save"
   command. */
static void saveRequest(SmsConn conn, SmPointer data, int type, Bool shutdown, int style, Bool fast, Bool global)
{
    (void)conn, (void)data, (void)type, (void)shutdown, (void)style, (void)fast, (void)global;
}

/* Grants the second phase at once to the client that asks, without waiting for the other clients
   to finish their first. */
static void phase2Request(SmsConn conn, SmPointer data) { SmsSaveYourselfPhase2(conn), (void)data; }

static void saveDone(SmsConn conn, SmPointer data, Bool success)
{
    (void)conn, (void)data;
    say("save-done %s", success ? "1" : "0");
}

/* The last entry fills the gap, in both arrays alike, so the order is not kept: with three
   clients, forgetting entry 0 moves entry 2 there and leaves two. A connection that is not in the
   table changes nothing. */
static void forget(SmsConn conn)
{
    for (int i = 0; i < clientCount; ++i) {
        if (clients[i] == conn) {
            clients[i] = clients[clientCount - 1];
            connections[i] = connections[clientCount - 1];
            --clientCount;
            return;
        }
    }
}

/* Runs when a client says that it closes. The ICE connection is fetched first because SmsCleanUp
   frees conn. With shutdown negotiation off, IceCloseConnection closes without asking the other
   side. */
static void closeConnection(SmsConn conn, SmPointer data, int count, char **reasons)
{
    (void)data;
    IceConn ice = SmsGetIceConnection(conn);
    SmFreeReasons(count, reasons);
    forget(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    say("%s", "closed");
}

/* The callback owns the properties and their array, so it frees both. Nothing is stored, which is
   why getProperties() answers with an empty list. */
static void setProperties(SmsConn conn, SmPointer data, int count, SmProp **props)
{
    (void)conn, (void)data;
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    free(props);
}

static void deleteProperties(SmsConn conn, SmPointer data, int count, char **names)
{
    (void)conn, (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void getProperties(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsReturnProperties(conn, 0, NULL);
}

/* Called by libSM once a connection has set up XSMP, before the client registers; returning 0
   turns it away when the table is full. */
static Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **failure)
{
    (void)data, (void)failure;
    if (clientCount == MAX_CLIENTS)
        return 0;
    clients[clientCount] = conn;
    connections[clientCount] = SmsGetIceConnection(conn);
    ++clientCount;
    /* Clears the client data too, so each callback gets a null data pointer. A callback added here
       also needs its bit in the mask below. */
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveRequest;
    cb->save_yourself_phase2_request.callback = phase2Request;
    cb->save_yourself_done.callback = saveDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
    return 1;
}

/* Pending ICE connections not yet taken over by XSMP. */
static IceConn pending[MAX_CLIENTS];
static int pendingCount;

/* Carries out one line, already without its line end. Returns 0 for "quit" and 1 otherwise; an
   unknown line is ignored without a word. */
static int command(const char *line)
{
    int shutdown = 0;
    char style[16] = "";
    /* Both arguments are needed: "save 1" alone matches nothing. At most 15 characters of style
       are read, leaving room for the terminator. */
    if (sscanf(line, "save %d %15s", &shutdown, style) == 2) {
        /* A style other than "any" or "errors" counts as none: "save 1 errors" is a shutdown that
           allows interaction for errors only. */
        const int interact = !strcmp(style, "any")      ? SmInteractStyleAny
                             : !strcmp(style, "errors") ? SmInteractStyleErrors
                                                        : SmInteractStyleNone;
        for (int i = 0; i < clientCount; ++i)
            SmsSaveYourself(clients[i], SmSaveBoth, shutdown ? True : False, interact, False);
    } else if (!strncmp(line, "interact", 8)) {
        for (int i = 0; i < clientCount; ++i)
            SmsInteract(clients[i]);
    } else if (!strncmp(line, "die", 3)) {
        for (int i = 0; i < clientCount; ++i)
            SmsDie(clients[i]);
    } else if (!strncmp(line, "cancelled", 9)) {
        for (int i = 0; i < clientCount; ++i)
            SmsShutdownCancelled(clients[i]);
    } else if (!strncmp(line, "complete", 8)) {
        for (int i = 0; i < clientCount; ++i)
            SmsSaveComplete(clients[i]);
    } else if (!strncmp(line, "quit", 4)) {
        return 0;
    }
    return 1;
}

int main(void)
{
    char error[256] = "";
    IceSetIOErrorHandler(ignoreIoError);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = stop; /* no SA_RESTART: poll() returns */
    sigaction(SIGTERM, &sa, NULL);
    if (!SmsInitialize("Plumora tests", "1.0", newClient, NULL, acceptAnyHost, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listening = NULL;
    if (!IceListenForConnections(&listenCount, &listening, sizeof error, error) || listenCount > MAX_LISTEN) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listening[i], acceptAnyHost);
    char *ids = IceComposeNetworkIdList(listenCount, listening);
    /* The sockets are listening by now, so a client may be started as soon as this line is read. */
    say("SESSION_MANAGER %s", ids);
    free(ids);

    char line[256];
    size_t have = 0;
    for (;;) {
        /* Entry 0 is standard input, then come the listening sockets, then the connections in the
           order of polled. With two sockets, polled[0] is at fds[3]. */
        struct pollfd fds[1 + MAX_LISTEN + 2 * MAX_CLIENTS];
        /* A copy of the connections, since forget() reorders the table while the results are being
           handled. */
        IceConn polled[2 * MAX_CLIENTS];
        int n = 0;
        fds[n++] = (struct pollfd){.fd = 0, .events = POLLIN};
        for (int i = 0; i < listenCount; ++i)
            fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listening[i]), .events = POLLIN};
        int m = 0;
        for (int i = 0; i < pendingCount; ++i)
            polled[m++] = pending[i];
        for (int i = 0; i < clientCount; ++i)
            polled[m++] = connections[i];
        for (int i = 0; i < m; ++i)
            fds[n++] = (struct pollfd){.fd = IceConnectionNumber(polled[i]), .events = POLLIN};
        if (stopping)
            break;
        /* An interrupted wait starts the loop over, where the stop flag is looked at. */
        if (poll(fds, (nfds_t)n, -1) < 0)
            continue;
        /* Tests for whatever event came, not just input: a closed pipe may report only a hang-up,
           and the read then finds the end. */
        if (fds[0].revents) {
            /* One byte stays free for the terminator. A line that fills the other 255 without a
               line end leaves nothing to read into, which ends the loop like the end of input. */
            const ssize_t got = read(0, line + have, sizeof line - 1 - have);
            if (got <= 0)
                break;
            have += (size_t)got;
            line[have] = '\0';
            char *end;
            int go = 1;
            /* One read may bring several lines or part of one. From "die\nquit\n", 9 bytes, the
               first turn runs "die" and moves the remaining 5 bytes and the terminator to the
               front. An unfinished line waits for the next read. */
            while (go && (end = strchr(line, '\n'))) {
                *end = '\0';
                go = command(line);
                have -= (size_t)(end + 1 - line);
                memmove(line, end + 1, have + 1);
            }
            if (!go)
                break;
        }
        for (int i = 0; i < listenCount; ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            /* The connection is not a client yet: its set-up goes on in IceProcessMessages, which
               leads to newClient(). */
            IceConn conn = IceAcceptConnection(listening[i], &status);
            if (conn && pendingCount < MAX_CLIENTS)
                pending[pendingCount++] = conn;
        }
        for (int i = 0; i < m; ++i) {
            if (!fds[1 + listenCount + i].revents)
                continue;
            IceConn conn = polled[i];
            const int stillPending = i < pendingCount;
            if (IceProcessMessages(conn, NULL, NULL) == IceProcessMessagesIOError) {
                /* A broken connection sends no closing message, so the client is cleaned up here
                   instead of in closeConnection(). One that never became a client goes unreported. */
                for (int c = 0; c < clientCount; ++c)
                    if (connections[c] == conn) {
                        /* Must come before forget(), which may put another client into this entry. */
                        SmsCleanUp(clients[c]);
                        forget(clients[c]);
                        say("%s", "closed");
                        break;
                    }
                IceSetShutdownNegotiation(conn, False);
                IceCloseConnection(conn);
                if (stillPending)
                    pending[i] = NULL;
                continue;
            }
            /* Once XSMP is set up the connection is a client's. */
            if (stillPending) {
                for (int c = 0; c < clientCount; ++c)
                    if (connections[c] == conn)
                        pending[i] = NULL;
            }
        }
        /* Closes the gaps only after the loop, which clears entries of pending by index: A, NULL,
           C becomes A, C. */
        int kept = 0;
        for (int i = 0; i < pendingCount; ++i)
            if (pending[i])
                pending[kept++] = pending[i];
        pendingCount = kept;
    }
    /* The loop is left by break, never by return, so that this always runs. */
    IceFreeListenObjs(listenCount, listening);
    return 0;
}
