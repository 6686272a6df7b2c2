#include "engine/enginetest.h"

#include "preview/htmlpage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace enginetest {

QByteArray previewPage(const QByteArray &big5Text)
{
    return QByteArray(kPreviewHead.data(), qsizetype(kPreviewHead.size())) + big5Text
           + QByteArray(kPageTail.data(), qsizetype(kPageTail.size())) + "\r\n";
}

bool waitForGoodLoad(WebBrowser &browser, int timeoutMs)
{
    QSignalSpy finished(&browser, &WebBrowser::loadFinished);
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : finished)
                if (args.first().toBool())
                    return true;
            return false;
        },
        timeoutMs);
}

bool loadAndWait(WebBrowser &browser, const QByteArray &html, int timeoutMs)
{
    QSignalSpy finished(&browser, &WebBrowser::loadFinished);
    browser.loadFromBytes(html);
    if (finished.isEmpty() && !finished.wait(timeoutMs))
        return false;
    return finished.first().first().toBool();
}

QVariant evaluate(WebBrowser &browser, const QString &script, int timeoutMs)
{
    struct Result
    {
        bool done = false;
        QVariant value;
    };
    auto result = std::make_shared<Result>();
    browser.runJavaScript(script, [result](const QVariant &value) {
        result->value = value;
        result->done = true;
    });
    if (!QTest::qWaitFor([&] { return result->done; }, timeoutMs))
        return {};
    return result->value;
}

bool waitUntilTrue(WebBrowser &browser, const QString &script, int timeoutMs)
{
    return QTest::qWaitFor([&] { return evaluate(browser, script).toBool(); }, timeoutMs);
}

bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

QByteArray pngPicture()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TestServer::TestServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TestServer::accept);
}

QUrl TestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void TestServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestServer::answer(QTcpSocket *socket)
{
    QByteArray &request = m_pending[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n"))
        return;
    const QByteArray path = request.split(' ').value(1);
    request.clear();
    requested << QString::fromLatin1(path);

    QByteArray status = "200 OK", type, body;
    if (path == "/pic.png") {
        type = "image/png";
        body = pngPicture();
    } else if (path == "/text.txt" || path == "/private.txt") {
        type = "text/plain";
        body = "network text";
    } else {
        status = "404 Not Found";
        type = "text/plain";
    }
    // Only /private.txt keeps other sites' scripts out.
    const QByteArray sharing = path == "/private.txt" ? "" : "Access-Control-Allow-Origin: *\r\n";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n" + sharing
                  + "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace enginetest
