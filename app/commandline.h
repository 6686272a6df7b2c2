// What the program is asked to do by its command line: start (with a file to
// open, perhaps), print its usage or version, or refuse an unknown option.
// Read before the application object exists, so that --help and --version
// need no display and open no window.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine
{
    enum class Action { Start, Help, Version, Refuse };
    Action action = Action::Start;
    QString file;        // the file to open at start, as an absolute path; empty for none
    QStringList ignored; // further files, not opened
    QString error;       // why the command line is refused
};

// `arguments` as the program received them, its own name first. Qt's own
// options (-platform, -style, -display and the like) are left to Qt.
CommandLine parseCommandLine(const QStringList &arguments);

QString usageText();
QString versionText();
