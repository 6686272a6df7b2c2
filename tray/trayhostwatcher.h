// Watches for a notification area appearing and going away. On X11 the
// notification area is whoever owns the _NET_SYSTEM_TRAY_S<screen> selection:
// a new owner announces itself with a MANAGER client message on the root
// window, and an owner that ends destroys its selection window. Elsewhere
// nothing is watched (no change is ever reported).
#pragma once

#include <QObject>
#include <memory>

class TrayHostWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TrayHostWatcher(QObject *parent = nullptr);
    ~TrayHostWatcher() override;

signals:
    // A notification area appeared, or the one there went away. Emitted from
    // the event loop, after the toolkit itself has seen the change.
    void changed();

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};
