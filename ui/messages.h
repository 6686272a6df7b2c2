// The program's message boxes.
#pragma once

#include "ui/prompter.h"

#include <QString>

class QWidget;

namespace messages {

// OK/Cancel confirmation without an icon, OK first and default.
// Returns true for OK.
bool confirm(QWidget *parent, const QString &text, const QString &caption);
// A box with one OK button.
void inform(QWidget *parent, const QString &text, const QString &caption, BoxIcon icon);

} // namespace messages
