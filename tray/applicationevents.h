// Application-wide events and the application's own window, which Qt does
// not have on its own.
//
// The application is "minimised" when its main window is: each time the main
// window becomes minimised, OnMinimize runs (once the minimise has been
// processed), with the application object as its sender. Exactly one handler
// is installed at a time; whoever installs one keeps the one it replaced if
// it wants to chain to it.
#pragma once

#include <functional>

class QObject;
class QWidget;

using TNotifyEvent = std::function<void(QObject *Sender)>;

class ApplicationEvents
{
public:
    static TNotifyEvent onMinimize();
    static void setOnMinimize(TNotifyEvent handler);

    // Runs the installed OnMinimize handler, if any, with sender.
    static void minimize(QObject *sender);

    // The application's main window: the window that brings the application
    // back on a restore. Setting it also watches it: whenever it becomes
    // minimised, minimize(qApp) follows from the event loop (if it is still
    // minimised and shown then). So the main window calls this once and never
    // raises the event itself.
    static void setMainWindow(QWidget *window);
    static QWidget *mainWindow();

    // The application's own window, which carries its taskbar presence:
    // trayapi::SwHide hides the application's visible top-level windows and
    // remembers them, SwShow shows those again (not minimised), SwRestore
    // un-minimises the main window (or, with none set, every minimised
    // top-level window), shows it and raises and activates it.
    static void showApplicationWindow(int cmdShow);
};
