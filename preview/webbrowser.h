// WB, the preview window's web browser control.
//
// The control shows an HTML page that the program builds in memory. The web
// engine behind it is loaded from the plugin plumora_preview_engine when the
// control shows its first page, so that the program starts without it.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <functional>

class BrowserView;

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
    // second). Throws std::runtime_error when the engine cannot be loaded or
    // the page cannot be handed over to it (its temporary file).
    void loadFromBytes(const QByteArray &html);

    // Runs a script in the current page; `result` gets its value later.
    // Does nothing before the first page.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result);

signals:
    void loadFinished(bool ok);

private:
    BrowserView *m_view = nullptr;
};
