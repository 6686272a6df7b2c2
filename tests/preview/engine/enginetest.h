// Helpers for the tests of the browser control on the real web engine.
#pragma once

#include "preview/webbrowser.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace enginetest {

extern bool displayAvailable;

// Skips the test when there is no display for the engine.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!displayAvailable)
            GTEST_SKIP() << "the web engine needs an X display (DISPLAY is not set)";
    }
};

// The preview page around a Big5 text, as the preview command builds it.
QByteArray previewPage(const QByteArray &big5Text);

// Loads `html` and waits until the control reports a finished load; the
// load's result, or false when none came in time.
bool loadAndWait(WebBrowser &browser, const QByteArray &html, int timeoutMs = 60000);
// Waits for the next finished load that succeeded.
bool waitForGoodLoad(WebBrowser &browser, int timeoutMs = 60000);

// The value of a script in the control's current page (invalid on timeout).
QVariant evaluate(WebBrowser &browser, const QString &script, int timeoutMs = 10000);
// Evaluates `script` until it gives true.
bool waitUntilTrue(WebBrowser &browser, const QString &script, int timeoutMs = 20000);

// Whether the web engine library is mapped into this process.
bool webEngineLoaded();

// A tiny HTTP server on 127.0.0.1: /pic.png is a 3 x 2 picture, /text.txt a
// text any page may read, /private.txt one that other sites' scripts may not
// read; anything else is not found. Records every path asked for.
class TestServer : public QObject
{
public:
    TestServer();
    QUrl url(const QString &path) const;
    QStringList requested;

private:
    void accept();
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

QByteArray pngPicture();

} // namespace enginetest
