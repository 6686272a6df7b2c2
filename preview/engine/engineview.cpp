#include "preview/engine/engineview.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutexLocker>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <stdexcept>

namespace previewengine {

namespace {

bool isNetworkScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss";
}

// Schemes whose content never comes from outside the page itself.
bool isInPageScheme(const QString &scheme)
{
    return scheme == u"data" || scheme == u"blob" || scheme == u"about";
}

} // namespace

void RequestFilter::setDocument(const QUrl &url)
{
    QMutexLocker lock(&m_lock);
    m_document = url;
}

void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (isNetworkScheme(scheme) || isInPageScheme(scheme))
        return;
    QMutexLocker lock(&m_lock);
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && url == m_document)
        return;
    info.block(true);
}

PreviewPage::PreviewPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    // A link that asks for a new window opens in the desktop's browser; a
    // script cannot open windows on its own (JavascriptCanOpenWindows is off).
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        if (request.isUserInitiated() && isNetworkScheme(request.requestedUrl().scheme()))
            QDesktopServices::openUrl(request.requestedUrl());
    });
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isNetworkScheme(url.scheme()) || url == QUrl(QStringLiteral("about:blank")))
        return true;
    return isMainFrame && url == m_document;
}

EngineView::EngineView(QWidget *parent)
    : QWebEngineView(parent)
    , m_profile(new QWebEngineProfile) // no storage name: nothing is kept on disk
    , m_filter(new RequestFilter(m_profile))
{
    m_profile->setUrlRequestInterceptor(m_filter);
    m_profile->setSpellCheckEnabled(false);

    QWebEngineSettings *settings = m_profile->settings();
    // The document is a local file, so the rules for local content apply to
    // it: no access to other files, but the network as for any web page.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Background sounds and videos play without a click, as they did in the
    // page's own browser.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    m_page = new PreviewPage(m_profile, this);
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &EngineView::onLoadFinished);
}

EngineView::~EngineView()
{
    // The engine wants every page of a profile gone before the profile.
    delete m_page;
    delete m_profile;
}

// The engine takes pages from memory only up to 2 MB, and its own URL scheme
// handlers feed the renderer in small pieces, which makes a large page lay
// itself out over and over (several times slower). A local file is read in
// large pieces. So the document goes into a file of a directory that only
// this user can enter, and is removed when the next document replaces it,
// or with the view.
void EngineView::setDocument(const QByteArray &html)
{
    if (!m_dir) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plumora-preview-XXXXXX"));
        if (!dir->isValid())
            throw std::runtime_error(QStringLiteral("The preview cannot create its folder: %1")
                                         .arg(dir->errorString())
                                         .toStdString());
        m_dir = std::move(dir);
    }
    const QString path = m_dir->filePath(QStringLiteral("page-%1.html").arg(++m_serial));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.flush()) {
        const QString error = file.errorString();
        file.remove();
        throw std::runtime_error(QStringLiteral("The preview cannot write %1: %2").arg(path, error).toStdString());
    }
    file.close();

    const QString previous = m_documentPath;
    m_documentPath = path;
    m_documentUrl = QUrl::fromLocalFile(path);
    m_filter->setDocument(m_documentUrl);
    m_page->setDocument(m_documentUrl);
    m_page->load(m_documentUrl);
    if (!previous.isEmpty())
        QFile::remove(previous);
}

void EngineView::setLoadFinishedHandler(std::function<void(bool ok)> handler)
{
    m_loadFinished = std::move(handler);
}

void EngineView::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    m_page->runJavaScript(script, [result = std::move(result)](const QVariant &value) {
        if (result)
            result(value);
    });
}

void EngineView::onLoadFinished(bool ok)
{
    // A new document replaces the old one: there is no going back to a
    // document the view no longer holds.
    if (m_page->url() == m_documentUrl)
        m_page->history()->clear();
    if (m_loadFinished)
        m_loadFinished(ok);
}

void EngineView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // Actions that would show the page's source or tools, or save to disk.
    for (QWebEnginePage::WebAction hidden : {QWebEnginePage::ViewSource, QWebEnginePage::InspectElement,
                                             QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk,
                                             QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
        menu->removeAction(m_page->action(hidden));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace previewengine
