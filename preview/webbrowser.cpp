#include "preview/webbrowser.h"

#include "preview/engine/browserengine.h"
#include "preview/graphicssharing.h"
#include "ui/fonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLibrary>
#include <QPluginLoader>
#include <QStackedLayout>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace {

constexpr char kEngineLibrary[] = "plumora_preview_engine";

// The engine plugin, loaded once and kept for the rest of the run.
BrowserEngine *browserEngine()
{
    static BrowserEngine *engine = nullptr;
    if (engine)
        return engine;

    prepareGraphicsSharing();
    QStringList errors;
    for (const QString &dir : previewEngineFolders(QCoreApplication::applicationDirPath())) {
        QPluginLoader loader(dir + u'/' + QLatin1String(kEngineLibrary));
        QObject *root = loader.instance();
        if (!root) {
            errors << loader.errorString();
            continue;
        }
        engine = qobject_cast<BrowserEngine *>(root);
        if (engine) {
            if (previewComposesInSoftware())
                engine->composeInSoftware();
            return engine;
        }
        errors << QStringLiteral("%1 is not the preview engine").arg(loader.fileName());
        loader.unload();
    }
    throw std::runtime_error(
        QStringLiteral("The web preview engine could not be loaded: %1").arg(errors.join(QStringLiteral("; "))).toStdString());
}

// Work of the engine's start that needs no particular thread: the OpenGL
// driver that the share context loads, and mapping and relocating the
// engine's libraries. It runs on a thread of its own, one job after the
// other, each started once; `done` tells whether the job has ended
// (successfully or not: what failed is reported when the window's thread
// does the same work).
class BackgroundJob
{
public:
    template<typename Work>
    bool done(Work work)
    {
        if (!m_started) {
            m_started = true;
            // The application waits for the pool's threads when it ends.
            QThreadPool::globalInstance()->start([this, work] {
                work();
                m_done = true;
            });
        }
        return m_done;
    }

private:
    bool m_started = false;
    std::atomic<bool> m_done = false;
};

// The share context, made beside the window's work; null where the platform
// makes contexts on the window's thread only, or until it is made.
QOpenGLContext *g_madeShareContext = nullptr;

bool shareContextMade()
{
    static BackgroundJob job;
    previewComposesInSoftware(); // asks the display from this thread, once
    return job.done([] { g_madeShareContext = makeShareContext(); });
}

// The engine's libraries, loaded once the share context is in place (the
// engine looks for it as it is loaded). Loading the plugin afterwards finds
// them in place.
bool engineLibraryMapped()
{
    static BackgroundJob job;
    const QStringList folders = previewEngineFolders(QCoreApplication::applicationDirPath());
    return job.done([folders] {
        for (const QString &dir : folders) {
            QLibrary library(dir + u'/' + QLatin1String(kEngineLibrary));
            if (library.load())
                break; // stays loaded: a library is unloaded only when asked
        }
    });
}

// Paints nothing itself: tells when the widget it watches was first painted.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *widget, std::function<void()> painted)
        : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_painted)
            QTimer::singleShot(0, this, std::exchange(m_painted, nullptr));
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

QStringList previewEngineFolders(const QString &programFolder)
{
    QStringList folders;
#ifdef PLUMORA_ENGINE_INSTALL_DIR
    // An installed program: the private library folder, relative to the
    // executable, so that a moved installation tree still finds it.
    folders << QDir::cleanPath(programFolder + u'/' + QStringLiteral(PLUMORA_ENGINE_INSTALL_DIR));
#endif
    // A build folder puts the plugin beside the executable.
    folders << programFolder;
    return folders;
}

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QStackedLayout(this);
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setContentsMargins(0, 0, 0, 0);
    // Until the engine has drawn its first page, a loading page stands in
    // front of the view (the engine itself takes a moment to load).
    m_placeholder = new QLabel(QStringLiteral("載入中…"), this);
    m_placeholder->setObjectName(QStringLiteral("LoadingPage"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->setBackgroundRole(QPalette::Base);
    m_placeholder->setForegroundRole(QPalette::Text);
    layout->addWidget(m_placeholder);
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
        showLoadingPage();
        createView();
    }
    m_preparing = false;
    m_pageAsked = true;
    m_view->setDocument(html);
}

void WebBrowser::createView()
{
    m_view = browserEngine()->createView(this);
    // The engine's own default faces are Latin ones: every Chinese character
    // of a post would go through its font fallback, a third of the time a
    // large post takes to load (and the preview would not look like the
    // program's other windows).
    m_view->setDefaultFontFamily(mingFamily());
    m_view->setLoadFinishedHandler([this](bool ok) {
        if (std::exchange(m_preparing, false))
            return; // the empty page of prepareStep: nobody waits for it
        if (m_placeholder->isVisibleTo(this))
            m_placeholder->hide(); // the page is drawn from now on
        emit loadFinished(ok);
    });
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->addWidget(m_view->widget());
    stack->setCurrentWidget(m_placeholder); // stays in front
}

void WebBrowser::prepare()
{
    if (m_view)
        return;
    prepareGraphicsSharing();
    browserEngine();
    createView();
}

bool WebBrowser::prepareStep()
{
    if (m_view && m_prepared != 3)
        return true; // ready, or made for a page of the caller's
    // A step that waits for a job of the background thread asks again later.
    switch (m_prepared) {
    case 0:
        if (!shareContextMade())
            return false;
        installShareContext(std::exchange(g_madeShareContext, nullptr));
        break;
    case 1:
        if (!engineLibraryMapped())
            return false;
        browserEngine();
        break;
    case 2:
        createView();
        break;
    default:
        // The engine's processes start with a first page; an empty one,
        // unless the caller's page has come first.
        if (!m_pageAsked) {
            m_preparing = true;
            m_view->setDocument(QByteArrayLiteral("<HTML></HTML>"));
        }
        m_prepared = 4;
        return true;
    }
    ++m_prepared;
    return false;
}

void WebBrowser::runJavaScript(const QString &script, std::function<void(const QVariant &)> result)
{
    if (m_view)
        m_view->runJavaScript(script, std::move(result));
}

bool WebBrowser::loadingPageShown() const
{
    return m_placeholder->isVisible();
}

// The engine loads for half a second or more, blocking the thread; the
// window that has just been shown would stay an empty frame meanwhile. So the
// first load waits, processing window messages but no input, until the
// loading page has reached the screen (or a second has passed).
void WebBrowser::showLoadingPage()
{
    if (!isVisible())
        return;
    QEventLoop loop;
    bool painted = false;
    const FirstPaintWatch watch(m_placeholder, [&] {
        painted = true;
        loop.quit();
    });
    m_placeholder->update();
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (!painted)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}
