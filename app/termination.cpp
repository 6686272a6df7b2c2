/*
 * Turns termination signals into ordinary events. The handler writes the signal number into a
 * pipe, a socket notifier wakes the event loop, and readPipe emits received for each byte, upon
 * which the text is kept and the loop left.
 */
#include "app/termination.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};

void onSignal(int signo)
{
    // The handler can interrupt code about to read errno, which write() may change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a signal waiting to be handled.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // The pipe is never closed, so a later catcher reuses it. Non-blocking ends keep the handler
    // from hanging on a full pipe and let readPipe stop at an empty one.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Plumora: cannot catch termination signals: %s", strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    setHandler(onSignal);
}

TerminationSignals::~TerminationSignals()
{
    // Without a notifier the handlers were never installed, so there is nothing to restore.
    if (m_notifier)
        setHandler(SIG_DFL);
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

TerminationSignals *endNormallyOnTermination(QApplication &app, std::function<void()> keepText)
{
    auto end = [keepText = std::move(keepText)] {
        keepText();
        // exit(), not quit(): no window may refuse to close now, and every
        // event loop ends, also that of a question on the screen.
        QCoreApplication::exit(0);
    };
    auto *catcher = new TerminationSignals(&app);
    QObject::connect(catcher, &TerminationSignals::received, &app, [end] { end(); });
    return catcher;
}
