// One language throughout: with Qt's translations in place, what Qt writes by
// the locale (the file dialog's types and dates) is Traditional Chinese too,
// whatever the system's locale (the tests run under C).
#include "app/translations.h"
#include "ui/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool hasHan(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

} // namespace

TEST(ProgramLanguage, TheFileDialogListsTypesAndDatesInChinese)
{
    const QLocale before;
    QTranslator *translations = installQtTranslations();
    ASSERT_NE(translations, nullptr) << "Qt's zh_TW translations (qt6-translations-l10n) are not installed";
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("post.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[b]x[/b]");
    file.close();

    TOpenDialog open;
    open.Filter = QStringLiteral("文字檔(*.TXT)|*.txt|其他(*.*)|*.*");
    QFileDialog dialog;
    open.configure(dialog);
    dialog.setDirectory(dir.path());
    auto *files = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(dir.path())) > 0; }));
    const QAbstractItemModel *shown = files;
    if (dialog.proxyModel())
        shown = dialog.proxyModel();
    QModelIndex row = files->index(path);
    if (dialog.proxyModel())
        row = dialog.proxyModel()->mapFromSource(row);
    const QString type = shown->index(row.row(), 2, row.parent()).data().toString();
    const QString date = shown->index(row.row(), 3, row.parent()).data().toString();
    EXPECT_TRUE(hasHan(type)) << type.toStdString();
    const QDateTime modified = QFileInfo(path).lastModified();
    EXPECT_EQ(date, taiwan.toString(modified.date(), QLocale::ShortFormat) + modified.toString(QStringLiteral(" HH:mm")))
        << date.toStdString();

    QCoreApplication::removeTranslator(translations);
    delete translations;
    QLocale::setDefault(before);
}
