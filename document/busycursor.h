// The program shows itself busy while it reads, writes or rewrites a whole
// document: a wait cursor from construction to the end of the scope, also
// when the work ends in an error.
#pragma once

#include <QApplication>
#include <QCursor>

class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
