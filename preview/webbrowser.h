// WB, the preview window's web browser control.
//
// The control shows an HTML page that the program builds in memory. The web
// engine behind it is loaded from the plugin plumora_preview_engine when the
// control shows its first page, so that the program starts without it.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

class BrowserView;
class QLabel;

// The folders in which a program in `programFolder` looks for the engine
// plugin, in order: the installed private library folder relative to it,
// then the program's own folder (a build tree).
QStringList previewEngineFolders(const QString &programFolder);

class WebBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Shows the HTML document whose bytes are `html` (as they are; the
    // document declares its character set) in place of any earlier page.
    // Any size will do. Returns without waiting for the page to load;
    // loadFinished follows. The first call loads the web engine (about half a
    // second): a loading page, which this call waits to see on the screen
    // first, stands in front until the engine has drawn its first page.
    // Throws std::runtime_error when the engine cannot be loaded or the page
    // cannot be handed over to it (its temporary file).
    void loadFromBytes(const QByteArray &html);

    // Runs the program's own script on the current page (the page's own
    // scripts never run); `result` gets its value later. Does nothing before
    // the first page.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result);

    // Whether the loading page stands in front of the view.
    bool loadingPageShown() const;

    // Starts the engine and makes its view at once, unless that is done
    // already. The view belongs in a window before the window is first
    // shown: one that is on the screen already is made anew when the view
    // moves in (mapped a second time, and drawn once more). Throws as
    // loadFromBytes when the engine cannot be loaded.
    void prepare();

    // Starts the engine ahead of the first page, a piece at a time so that
    // the caller can spread the pieces over moments when nobody waits: each
    // call does one (the longest takes a few tens of milliseconds; the
    // OpenGL driver and the engine's libraries load in a thread of their own
    // meanwhile) and
    // returns whether the view is ready, holding an empty page. The first
    // page then loads without waiting for the engine. Throws as
    // loadFromBytes when the engine cannot be loaded.
    bool prepareStep();

signals:
    void loadFinished(bool ok);

private:
    void showLoadingPage();
    void createView();

    BrowserView *m_view = nullptr;
    QLabel *m_placeholder;
    int m_prepared = 0; // the pieces of prepareStep done
    // The empty page of prepareStep is loading, and no page of the caller's
    // has been asked for since.
    bool m_preparing = false;
    bool m_pageAsked = false; // by the caller
};
