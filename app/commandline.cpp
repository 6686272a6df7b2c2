#include "app/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The options that Qt's application object takes for itself: accepted here
// so that a desktop launcher or a user can pass them as to any Qt program.
const char *const kQtValueOptions[] = {"platform",  "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                                       "stylesheet", "display", "geometry", "title", "name", "session"};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options have one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char *name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QLatin1String(name)));

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Refuse;
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        // The open command keeps a full path, whatever folder the program
        // was started in.
        result.file = QFileInfo(files.takeFirst()).absoluteFilePath();
        result.ignored = files;
    }
    return result;
}

QString usageText()
{
    return QStringLiteral("用法：plumora [選項] [檔案]\n"
                          "撰寫 ZQM 標記論壇文章的編輯器；給了檔案就在啟動時開啟它。\n"
                          "\n"
                          "選項：\n"
                          "  -h, --help     顯示這份說明後結束\n"
                          "  -v, --version  顯示版本後結束\n");
}

QString versionText()
{
    return QStringLiteral("Plumora 3.0\n");
}
