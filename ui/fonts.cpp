#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

QString mingFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &wanted : {QStringLiteral("新細明體"), QStringLiteral("PMingLiU"),
                                  QStringLiteral("AR PL UMing TW")}) {
        // Answer with the database's own spelling, so that QFontInfo reports the same name.
        for (const QString &family : installed) {
            if (family.compare(wanted, Qt::CaseInsensitive) == 0)
                return family;
        }
    }
    const QStringList hant = QFontDatabase::families(QFontDatabase::TraditionalChinese);
    if (!hant.isEmpty())
        return hant.first();
    // Nothing suitable: let font matching substitute what it can.
    return QStringLiteral("新細明體");
}
