#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *installQtTranslations()
{
    // And what Qt writes by the locale (the file types and dates of the
    // file dialog) is written for Taiwan. Commands that follow the
    // system's regional settings (the post time) ask the system's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    // The interface is Traditional Chinese throughout, so Qt's dialogs speak
    // it too, even under an English or C locale. "qt_zh_TW" gathers the
    // catalogues of every Qt module that has one.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
