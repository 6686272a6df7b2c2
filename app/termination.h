// Ending by a signal, without losing the text.
//
// SIGTERM (what a logout or `kill` sends), SIGHUP and SIGINT would end the
// process on the spot: no destructor runs, the unsaved text is gone and the
// preview's private folder stays behind. Here they only write a byte into a
// pipe; the main thread reads it in its event loop, keeps the text and
// leaves the loop, so the program ends the ordinary way.
#pragma once

#include <QObject>
#include <functional>

class QApplication;
class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Catches SIGTERM, SIGHUP and SIGINT for as long as the object lives.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    // On the object's thread, once per signal received.
    void received(int signo);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};

// The program keeps its text (keepText) and ends normally, exit code 0, on
// any of the signals above. (The end of the desktop session comes through
// SessionClient.)
// Returns the signal catcher, which the application owns.
TerminationSignals *endNormallyOnTermination(QApplication &app, std::function<void()> keepText);
