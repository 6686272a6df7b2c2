// The error every command may raise. The application's event loop catches it
// and shows its message in the program's error box.
#pragma once

#include <QString>
#include <stdexcept>

class PlumoraError : public std::runtime_error
{
public:
    explicit PlumoraError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
