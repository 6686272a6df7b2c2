// The reference for the first-preview figure: Qt WebEngine on its own, in a
// fresh process, showing a page from a file in a window of the preview
// window's size.
//
//   engine_from_file --page POST.big5 PAGE.html   writes the page the preview
//                                                 would show for POST (untimed)
//   engine_from_file PAGE.html                     shows it (timed by the caller)
#include "preview/htmlpage.h"

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--page") {
        QFile in(QString::fromLocal8Bit(argv[2]));
        QFile out(QString::fromLocal8Bit(argv[3]));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot read %s or write %s\n", argv[2], argv[3]);
            return 1;
        }
        // The editor's lines: every line break as CR LF, one after the last line.
        const QByteArray page = previewDocument(withCrLfLineEnds(in.readAll()));
        return out.write(page) == page.size() ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--page POST PAGE] | PAGE\n", argv[0]);
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("engine-from-file"));
    view.resize(536, 341);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
