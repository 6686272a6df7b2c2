#include "preview/graphicssharing.h"

#include <QCoreApplication>
#include <QOpenGLContext>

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

QtMessageHandler g_previousHandler = nullptr;

void quietAboutLateAttribute(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before")))
        g_previousHandler(type, context, message);
}

} // namespace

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
    // thread of its own where the platform allows it.
    if (!QOpenGLContext::supportsThreadedOpenGL())
        return nullptr;
    auto *context = new QOpenGLContext;
    context->create();
    context->moveToThread(QCoreApplication::instance()->thread());
    return context;
}

void installShareContext(QOpenGLContext *context)
{
    if (QOpenGLContext::globalShareContext()) {
        delete context;
        return;
    }
    if (!context) {
        context = new QOpenGLContext;
        context->create();
    }
    context->setParent(QCoreApplication::instance());
    qt_gl_set_global_share_context(context);
    // The engine reads the attribute to know that sharing is on; Qt warns
    // that it belongs before the application object, which is exactly what
    // the program avoids, hence quiet.
    g_previousHandler = qInstallMessageHandler(quietAboutLateAttribute);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(g_previousHandler);
}
