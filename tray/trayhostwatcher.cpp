/*
 * Turns X11 events about the notification area into the watcher's changed() signal. On
 * construction the filter finds the default screen, selects structure events on its root window,
 * notes the present owner of the tray selection and then hooks into the application's event
 * stream. From there a MANAGER message moves the watch to the new owner's window, and the
 * destruction of that window ends the watch; both queue the signal. Without the XCB build flag an
 * empty filter takes its place.
 */
#include "tray/trayhostwatcher.h"

#if defined(PLUMORA_TRAY_XCB)

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Creates the atom if it does not exist yet, so the tray selection has a usable one before a
// notification area has ever run. A failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<quint16>(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

class TrayHostWatcher::Filter : public QAbstractNativeEventFilter
{
public:
    // Needs the application object to exist already. On a platform other than xcb it returns
    // early, leaving the connection null and no filter installed.
    explicit Filter(TrayHostWatcher *owner) : m_owner(owner)
    {
        auto *x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr;
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        const xcb_screen_t *screen = nullptr;
        int number = 0;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem;
             xcb_screen_next(&it), ++number)
            if (number == DefaultScreenNumber()) {
                screen = it.data;
                break;
            }
        if (!screen)
            return;
        m_root = screen->root;
        m_manager = internAtom(m_connection, "MANAGER");
        m_selection = internAtom(m_connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(number));
        // The MANAGER message goes to the root window's structure listeners.
        selectStructureNotify(m_root);
        // Asked after root events are selected, so a host that starts in between is still
        // announced by its message. A host found here is not reported as a change.
        watchOwner(currentOwner());
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Filter() override
    {
        if (m_connection && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client, as MANAGER messages are: 0xA1 & 0x7F
        // gives 0x21, XCB_CLIENT_MESSAGE.
        switch (event->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (client->window == m_root && client->type == m_manager && client->format == 32
                && client->data.data32[1] == m_selection) {
                // Overwrites the old window, so its later destruction no longer matches and is not
                // taken for the loss of the new host.
                watchOwner(client->data.data32[2]);
                report();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            if (m_hostWindow != XCB_WINDOW_NONE && destroyed->window == m_hostWindow) {
                m_hostWindow = XCB_WINDOW_NONE;
                report();
            }
            break;
        }
        default:
            break;
        }
        // False lets the toolkit process the event as well.
        return false;
    }

private:
    // The connection is the toolkit's: adds to its event mask, never replaces it.
    void selectStructureNotify(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        if (!attributes)
            return;
        // The server keeps one mask per client and window, so writing the new bit alone would cut
        // off events the toolkit selected.
        const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::free(attributes);
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    xcb_window_t currentOwner()
    {
        xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    void watchOwner(xcb_window_t owner)
    {
        m_hostWindow = owner;
        if (owner != XCB_WINDOW_NONE)
            selectStructureNotify(owner);
    }

    // Queued: the toolkit handles the same event after this filter, and its
    // own idea of the notification area must be up to date when we look.
    void report()
    {
        QMetaObject::invokeMethod(m_owner, &TrayHostWatcher::changed, Qt::QueuedConnection);
    }

    static int DefaultScreenNumber()
    {
        // DISPLAY is ":N" or ":N.S"; S is the default screen.
        const QByteArray display = qgetenv("DISPLAY");
        // ":0.1" gives 1 and ":0" gives 0; a dot before the colon belongs to the host name and is
        // ignored.
        const int dot = display.lastIndexOf('.');
        return dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
    }

    TrayHostWatcher *m_owner;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_hostWindow = XCB_WINDOW_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

#else

class TrayHostWatcher::Filter
{
public:
    explicit Filter(TrayHostWatcher *) {}
};

#endif

TrayHostWatcher::TrayHostWatcher(QObject *parent)
    : QObject(parent)
    , m_filter(std::make_unique<Filter>(this))
{
}

// Defined here because unique_ptr needs the complete Filter type to delete it.
TrayHostWatcher::~TrayHostWatcher() = default;
