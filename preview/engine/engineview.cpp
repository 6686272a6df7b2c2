#include "preview/engine/engineview.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMutexLocker>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace previewengine {

namespace {

// The view's folder is "plumora-preview-<process id>-<random>" in the temporary folder.
const QString kFolderPrefix = QStringLiteral("plumora-preview-");

// Removes the folders of earlier runs that ended without removing their own
// (killed, or crashed): those of this user whose process is gone.
void removeAbandonedFolders()
{
#ifdef Q_OS_UNIX
    const QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({kFolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.mid(kFolderPrefix.size()).section(u'-', 0, 0).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        const QFileInfo folder(temp.filePath(name));
        if (folder.isSymLink() || folder.ownerId() != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running
        QDir(folder.filePath()).removeRecursively();
    }
#endif
}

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

PreviewPage::PreviewPage(QWebEngineProfile *profile, QObject *parent, std::function<void()> reshowDocument)
    : QWebEnginePage(profile, parent)
    , m_reshowDocument(std::move(reshowDocument))
{
    // A link that asks for a new window opens in the desktop's browser; a
    // script cannot open windows on its own (JavascriptCanOpenWindows is off).
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        if (request.isUserInitiated() && isNetworkScheme(request.requestedUrl().scheme()))
            QDesktopServices::openUrl(request.requestedUrl());
    });
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isNetworkScheme(url.scheme()) || url == QUrl(QStringLiteral("about:blank")))
        return true;
    if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) != m_document)
        return false;
    // The view's own load, or a jump within the document.
    if (type == NavigationTypeTyped || url.hasFragment())
        return true;
    // A reload (the engine calls a script's reload a redirect), a link to
    // the document itself or the way back from a followed link: the file is
    // gone by now, so the view loads the document once more.
    QMetaObject::invokeMethod(this, m_reshowDocument, Qt::QueuedConnection);
    return false;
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
    // A post pasted from elsewhere may carry scripts that read the page and
    // send it out; forums do not run a post's scripts, nor does the preview.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Background sounds and videos play without a click, as they did in the
    // page's own browser.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    m_page = new PreviewPage(m_profile, this, [this] { showDocument(); });
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &EngineView::onLoadFinished);
}

EngineView::~EngineView()
{
    // The engine wants every page of a profile gone before the profile.
    delete m_page;
    delete m_profile;
}

void EngineView::setDocument(const QByteArray &html)
{
    m_html = html;
    showDocument();
}

// The engine takes pages from memory only up to 2 MB, and its own URL scheme
// handlers feed the renderer in small pieces, which makes a large page lay
// itself out over and over (several times slower). A local file is read in
// large pieces. So the document goes into a file of a directory that only
// this user can enter, for as long as the engine loads it.
void EngineView::showDocument()
{
    if (!m_dir) {
        removeAbandonedFolders();
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + kFolderPrefix
                                                   + QString::number(QCoreApplication::applicationPid())
                                                   + QStringLiteral("-XXXXXX"));
        if (!dir->isValid())
            throw std::runtime_error(QStringLiteral("The preview cannot create its folder: %1")
                                         .arg(dir->errorString())
                                         .toStdString());
        m_dir = std::move(dir);
    }
    const QString path = m_dir->filePath(QStringLiteral("page-%1.html").arg(++m_serial));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_html) != m_html.size() || !file.flush()) {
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

void EngineView::setDefaultFontFamily(const QString &family)
{
    QWebEngineSettings *settings = m_profile->settings();
    for (QWebEngineSettings::FontFamily which :
         {QWebEngineSettings::StandardFont, QWebEngineSettings::SerifFont, QWebEngineSettings::FixedFont})
        settings->setFontFamily(which, family);
}

void EngineView::setLoadFinishedHandler(std::function<void(bool ok)> handler)
{
    m_loadFinished = std::move(handler);
}

void EngineView::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    // The program's own world: it runs with the page's scripts switched off,
    // and the page cannot see or change what it defines.
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result = std::move(result)](const QVariant &value) {
        if (result)
            result(value);
    });
}

void EngineView::onLoadFinished(bool ok)
{
    if (m_page->url() == m_documentUrl) {
        // The engine has read the file; it goes.
        QFile::remove(m_documentPath);
        // A new document replaces the old one: there is no going back to a
        // document the view no longer holds.
        m_page->history()->clear();
    }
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
