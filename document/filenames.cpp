#include "document/filenames.h"

#include "text/codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString captionName(const QString &path)
{
    static const QRegularExpression windowsStyle(QStringLiteral("^([A-Za-z]:|\\\\\\\\)"));
    if (!windowsStyle.match(path).hasMatch())
        return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const QByteArray bytes = cp950::fromUnicode(path);
    qsizetype cut = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const std::size_t len = cp950::charLength(std::string_view(bytes.constData(), bytes.size()), i);
        if (len == 1 && (bytes[i] == '\\' || bytes[i] == ':'))
            cut = i + 1;
        i += static_cast<qsizetype>(len);
    }
    return cp950::toUnicode(std::string_view(bytes.constData() + cut, bytes.size() - cut));
}
