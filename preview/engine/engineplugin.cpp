#include "preview/engine/engineplugin.h"

#include "preview/engine/engineview.h"

#include <QQuickWindow>
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace previewengine {

EnginePlugin::EnginePlugin()
{
    // The plugin is loaded before the engine creates anything, which is the
    // last moment for these settings.
#ifdef Q_OS_UNIX
    // The engine's sandbox refuses to start under the superuser; the
    // preview would stay empty.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // No remote developer tools into the preview.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

void EnginePlugin::composeInSoftware()
{
    // The view draws through Qt Quick; with Qt Quick's software renderer the
    // engine switches its own OpenGL off and composes in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

BrowserView *EnginePlugin::createView(QWidget *parent)
{
    return new EngineView(parent);
}

} // namespace previewengine
