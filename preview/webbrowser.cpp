#include "preview/webbrowser.h"

#include "preview/engine/browserengine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QStringList>
#include <QVBoxLayout>
#include <stdexcept>

// Sets Qt's global share context (QOpenGLContext::globalShareContext), which
// the engine's renderer shares its textures through.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

constexpr char kEngineLibrary[] = "plumora_preview_engine";

QtMessageHandler g_previousHandler = nullptr;

void quietAboutLateAttribute(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before")))
        g_previousHandler(type, context, message);
}

// The engine's renderer needs an OpenGL context that the window system's
// contexts share with. It is made here, just before the engine is loaded,
// instead of when the application starts: the program then starts without
// loading any OpenGL driver, which costs tens of megabytes and a good part
// of the start-up time. No window of the program uses OpenGL before the
// preview, so nothing has been created without sharing by then.
void prepareGraphicsSharing()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
    // Qt warns that the attribute belongs before the application object;
    // that is what lets the program start without OpenGL, hence quiet.
    g_previousHandler = qInstallMessageHandler(quietAboutLateAttribute);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(g_previousHandler);
}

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
    prepareGraphicsSharing();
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
