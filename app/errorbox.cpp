/*
 * Shows an error through the registered prompter, or through a temporary window prompter when none
 * is set, after withFullStop() has settled how the message ends.
 */
#include "app/errorbox.h"

#include "text/codepage.h"
#include "ui/windowprompter.h"

namespace errorbox {

namespace {

Prompter *&current()
{
    static Prompter *prompter = nullptr;
    return prompter;
}

} // namespace

void setPrompter(Prompter *prompter) { current() = prompter; }

void unsetPrompter(Prompter *prompter)
{
    if (current() == prompter)
        current() = nullptr;
}

QString withFullStop(const QString &message)
{
    const QByteArray bytes = cp950::fromUnicode(message);
    // Keeps size() - 1 below from wrapping round.
    if (bytes.isEmpty())
        return message;
    // The first byte of the last character decides, as the code page sorts.
    const std::vector<bool> starts = cp950::characterStarts(std::string_view(bytes.constData(), bytes.size()));
    std::size_t last = starts.size() - 1;
    while (last > 0 && !starts[last])
        --last;
    // Compared as unsigned because char may be signed: a lead byte such as 0xA4 would turn
    // negative and get no stop.
    if (static_cast<unsigned char>(bytes[static_cast<qsizetype>(last)]) > '.')
        return message + QLatin1Char('.');
    return message;
}

void show(const QString &message)
{
    WindowPrompter fallback;
    Prompter &prompter = current() ? *current() : fallback;
    prompter.inform(withFullStop(message), QStringLiteral("Plumora 3.0"), BoxIcon::Error);
}

} // namespace errorbox
