#include "preview/graphicssharing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <array>

#if defined(PLUMORA_PREVIEW_XCB) && QT_CONFIG(xcb)
#define PREVIEW_ASKS_X 1
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

// Qt's only public way to get a global share context is to set
// Qt::AA_ShareOpenGLContexts before the application object is made; the
// application then creates the context at once, which loads the OpenGL
// driver at start-up: about 60 MB more resident memory at idle and a slower
// start (measured on Xvfb with Mesa), for a preview that most runs never
// open. Qt WebEngine sets the context itself only when it is linked before
// the application object exists, which the plugin is not. So the context is
// made here, on first use, through the one private Qt function that installs
// it (exported by Qt Gui since Qt 5 and used in the same way by Qt WebEngine
// itself). Kept to this file alone.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Qt warns that the attribute belongs before the application object, and
// the engine, composing in software, that it has no OpenGL: both exactly
// what the program means.
constexpr std::array kLateEngineWarnings = {
    "Attribute Qt::AA_ShareOpenGLContexts must be set before",
    "No suitable graphics backend found",
};

// The handler before ours (Qt's own default one if none was set); null
// until ours is installed.
QtMessageHandler g_previousHandler = nullptr;

void quietAboutLateEngine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    for (const char *warning : kLateEngineWarnings)
        if (message.startsWith(QLatin1String(warning)))
            return;
    g_previousHandler(type, context, message);
}

// On the window's thread, before the engine can say anything.
void quietLateEngineWarnings()
{
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(quietAboutLateEngine);
}

#ifdef PREVIEW_ASKS_X
// Whether the server offers any of the extensions through which a client's
// OpenGL draws on a graphics processor; the questions go out together.
bool offersDirectRendering(xcb_connection_t *connection)
{
    constexpr std::array kDirect = {"DRI3", "DRI2", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, kDirect.size()> cookies;
    for (size_t i = 0; i < kDirect.size(); ++i)
        cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(kDirect[i])), kDirect[i]);
    bool offered = false;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        offered = offered || (reply && reply->present);
        std::free(reply);
    }
    return offered;
}
#endif

} // namespace

bool composesInSoftware(const DisplayFacts &facts)
{
    if (!facts.quickBackend.isEmpty())
        return facts.quickBackend == u"software";
    return facts.platform == u"xcb" && !facts.directRendering;
}

DisplayFacts displayFacts()
{
    DisplayFacts facts;
    facts.platform = QGuiApplication::platformName();
    facts.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (facts.quickBackend.isEmpty())
        facts.quickBackend = qEnvironmentVariable("QMLSCENE_DEVICE");
#ifdef PREVIEW_ASKS_X
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        facts.directRendering = offersDirectRendering(x11->connection());
#endif
    return facts;
}

bool previewComposesInSoftware()
{
    static const bool software = composesInSoftware(displayFacts());
    return software;
}

// No window of the program uses OpenGL before the preview, so nothing has
// been created without sharing by then.
void prepareGraphicsSharing()
{
    if (!QOpenGLContext::globalShareContext())
        installShareContext(nullptr);
}

QOpenGLContext *makeShareContext()
{
    // Making a context loads the OpenGL driver, which takes a while; on a
    // thread of its own where the platform allows it. Asking whether it does
    // makes a context too, once: the engine asks it as it starts, composing
    // in software or not, so the answer is ready here for it.
    if (!QOpenGLContext::supportsThreadedOpenGL() || previewComposesInSoftware())
        return nullptr;
    auto *context = new QOpenGLContext;
    context->create();
    context->moveToThread(QCoreApplication::instance()->thread());
    return context;
}

void installShareContext(QOpenGLContext *context)
{
    quietLateEngineWarnings();
    if (QOpenGLContext::globalShareContext()) {
        delete context;
        return;
    }
    if (previewComposesInSoftware()) {
        delete context;
        // Qt WebEngine reads the share context's format even when it
        // composes in software; a context that is never created answers
        // with the format asked for.
        qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance()));
        return;
    }
    if (!context) {
        context = new QOpenGLContext;
        context->create();
    }
    context->setParent(QCoreApplication::instance());
    qt_gl_set_global_share_context(context);
    // The engine reads the attribute to know that sharing is on (Qt's
    // warning about it is quiet).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
