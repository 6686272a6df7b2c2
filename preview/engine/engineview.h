// The preview's page view on Qt WebEngine, and the pieces that keep its page
// apart from the machine: the page sees the network (its images, videos and
// sounds load as in any browser) but no local file and nothing of the program.
#pragma once

#include "preview/engine/browserengine.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <functional>
#include <memory>

class QWebEngineProfile;

namespace previewengine {

// Lets requests through to the network and to the view's own document file;
// every other local or internal URL (file:, qrc:, chrome: and the like) is refused.
class RequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void setDocument(const QUrl &url);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QMutex m_lock;
    QUrl m_document;
};

class PreviewPage : public QWebEnginePage
{
public:
    // `reshowDocument` is asked to load the document anew when the page is
    // reloaded or comes back to it from the history.
    PreviewPage(QWebEngineProfile *profile, QObject *parent, std::function<void()> reshowDocument);

    void setDocument(const QUrl &url) { m_document = url; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_document;
    std::function<void()> m_reshowDocument;
};

class EngineView : public QWebEngineView, public BrowserView
{
public:
    explicit EngineView(QWidget *parent);
    ~EngineView() override;

    QWidget *widget() override { return this; }
    void setDocument(const QByteArray &html) override;
    void setDefaultFontFamily(const QString &family) override;
    void setLoadFinishedHandler(std::function<void(bool ok)> handler) override;
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showDocument();
    void onLoadFinished(bool ok);

    QWebEngineProfile *m_profile;
    RequestFilter *m_filter;
    PreviewPage *m_page;
    QByteArray m_html;
    // The engine reads the document from a file of a private directory while
    // it loads it (see showDocument).
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_documentPath;
    QUrl m_documentUrl;
    quint64 m_serial = 0;
    std::function<void(bool)> m_loadFinished;
};

} // namespace previewengine
