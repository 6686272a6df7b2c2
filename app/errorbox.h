// The error box: an error that escapes a command is shown to the user in a
// box titled with the program's title, and the program goes on.
#pragma once

#include <QString>

class Prompter;

namespace errorbox {

// The message with a full stop added when its last character sorts after
// "." in the code page ("...txt" gets one; "...)", "...!" and "..." keep
// theirs; a message ending in a Chinese character gets one).
QString withFullStop(const QString &message);

// The box goes through the prompter of the main window, which hands it over
// while it lives (the program has one error box, as it has one message
// loop); without one, the real box is shown.
void show(const QString &message);
void setPrompter(Prompter *prompter);
// Forgets the prompter if it is still the one in use.
void unsetPrompter(Prompter *prompter);

// Runs a command and shows any error that escapes it.
template <typename F>
void guard(F &&f);

} // namespace errorbox

#include "text/errors.h"
#include <exception>

template <typename F>
void errorbox::guard(F &&f)
{
    try {
        f();
    } catch (const PlumoraError &e) {
        show(e.message());
    } catch (const std::exception &e) {
        show(QString::fromLocal8Bit(e.what()));
    }
}
