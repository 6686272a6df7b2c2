#include "preview/webbrowser.h"

#include "preview/engine/browserengine.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QStringList>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

constexpr char kEngineLibrary[] = "plumora_preview_engine";

// The engine plugin, loaded once and kept for the rest of the run.
BrowserEngine *browserEngine()
{
    static BrowserEngine *engine = nullptr;
    if (engine)
        return engine;

    QStringList dirs{QCoreApplication::applicationDirPath()};
#ifdef PLUMORA_PREVIEW_ENGINE_DIR
    dirs << QStringLiteral(PLUMORA_PREVIEW_ENGINE_DIR);
#endif
    QStringList errors;
    for (const QString &dir : dirs) {
        QPluginLoader loader(dir + u'/' + QLatin1String(kEngineLibrary));
        QObject *root = loader.instance();
        if (!root) {
            errors << loader.errorString();
            continue;
        }
        engine = qobject_cast<BrowserEngine *>(root);
        if (engine)
            return engine;
        errors << QStringLiteral("%1 is not the preview engine").arg(loader.fileName());
        loader.unload();
    }
    throw std::runtime_error(
        QStringLiteral("The web preview engine could not be loaded: %1").arg(errors.join(QStringLiteral("; "))).toStdString());
}

} // namespace

void prepareBrowserEngine()
{
    // The engine's renderer shares OpenGL contexts with the window system,
    // which Qt can only set up before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

WebBrowser::~WebBrowser()
{
    // The view goes first, while the handler it calls still has its object.
    if (m_view)
        delete m_view->widget();
}

void WebBrowser::loadFromBytes(const QByteArray &html)
{
    if (!m_view) {
        m_view = browserEngine()->createView(this);
        m_view->setLoadFinishedHandler([this](bool ok) { emit loadFinished(ok); });
        layout()->addWidget(m_view->widget());
    }
    m_view->setDocument(html);
}

void WebBrowser::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    if (m_view)
        m_view->runJavaScript(script, std::move(result));
}
