// The boundary between the preview window and the web engine.
//
// The web engine is large and slow to load, so the program does not link it:
// it lives in a plugin library (plumora_preview_engine) that the browser
// control loads with QPluginLoader when it shows its first page. This header
// is all that both sides share; it must not include any web engine header.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

// One page view of the engine. The view is a widget; deleting widget()
// deletes the view and everything it loaded.
class BrowserView
{
public:
    virtual ~BrowserView() = default;

    virtual QWidget *widget() = 0;

    // Shows the HTML document held in `html` (its bytes as they are, in the
    // character set the document declares) in place of the current page.
    // Returns at once; the page loads in the background. There is no size
    // limit. Throws std::runtime_error if the document cannot be handed over.
    virtual void setDocument(const QByteArray &html) = 0;

    // The typeface of the text whose font the page does not name, its
    // preformatted text included.
    virtual void setDefaultFontFamily(const QString &family) = 0;

    // Called with the outcome of every top-level load of the view.
    virtual void setLoadFinishedHandler(std::function<void(bool ok)> handler) = 0;

    // Runs a script in the current page and hands its result to `result`
    // (later, on the calling thread). The program's own use only: it runs
    // apart from the page (whose own scripts are off), and the page gets no
    // way to call back into the program.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> result) = 0;
};

class BrowserEngine
{
public:
    virtual ~BrowserEngine() = default;

    // Makes the engine compose its pages in software instead of through
    // OpenGL. Only before the first view.
    virtual void composeInSoftware() = 0;

    // A new, empty view as a child of `parent`.
    virtual BrowserView *createView(QWidget *parent) = 0;
};

#define PlumoraBrowserEngine_iid "org.plumora.Preview.BrowserEngine/2.0"
Q_DECLARE_INTERFACE(BrowserEngine, PlumoraBrowserEngine_iid)
