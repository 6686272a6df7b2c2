#include "tray/globalhotkey.h"

#include "tray/trayplatform.h"

#include <QtGlobal>
#include <iterator>

namespace {

// Virtual-key codes that come in runs with their keysyms.
struct KeyRange
{
    unsigned firstVirtualKey;
    unsigned lastVirtualKey;
    quint32 firstKeysym;
};
constexpr KeyRange kKeyRanges[] = {
    {0x30, 0x39, 0x0030}, // 0-9
    {0x41, 0x5A, 0x0061}, // A-Z, as the unshifted a-z
    {0x60, 0x69, 0xFFB0}, // keypad 0-9
    {0x70, 0x87, 0xFFBE}, // F1-F24
};

struct KeyPair
{
    unsigned virtualKey;
    quint32 keysym;
};
constexpr KeyPair kKeys[] = {
    {0x08, 0xFF08}, // Backspace
    {0x09, 0xFF09}, // Tab
    {0x0D, 0xFF0D}, // Return
    {0x13, 0xFF13}, // Pause
    {0x1B, 0xFF1B}, // Escape
    {0x20, 0x0020}, // Space
    {0x21, 0xFF55}, // Page Up
    {0x22, 0xFF56}, // Page Down
    {0x23, 0xFF57}, // End
    {0x24, 0xFF50}, // Home
    {0x25, 0xFF51}, // Left
    {0x26, 0xFF52}, // Up
    {0x27, 0xFF53}, // Right
    {0x28, 0xFF54}, // Down
    {0x2C, 0xFF61}, // Print Screen
    {0x2D, 0xFF63}, // Insert
    {0x2E, 0xFFFF}, // Delete
    {0x6A, 0xFFAA}, // keypad *
    {0x6B, 0xFFAB}, // keypad +
    {0x6D, 0xFFAD}, // keypad -
    {0x6E, 0xFFAE}, // keypad .
    {0x6F, 0xFFAF}, // keypad /
    {0xBA, 0x003B}, // ;
    {0xBB, 0x003D}, // =
    {0xBC, 0x002C}, // ,
    {0xBD, 0x002D}, // -
    {0xBE, 0x002E}, // .
    {0xBF, 0x002F}, // /
    {0xC0, 0x0060}, // `
    {0xDB, 0x005B}, // [
    {0xDC, 0x005C}, // backslash
    {0xDD, 0x005D}, // ]
    {0xDE, 0x0027}, // '
};

} // namespace

quint32 GlobalHotKey::keysymForVirtualKey(unsigned virtualKey)
{
    for (const KeyRange &range : kKeyRanges)
        if (virtualKey >= range.firstVirtualKey && virtualKey <= range.lastVirtualKey)
            return range.firstKeysym + (virtualKey - range.firstVirtualKey);
    for (const KeyPair &key : kKeys)
        if (key.virtualKey == virtualKey)
            return key.keysym;
    return 0;
}

#if defined(PLUMORA_TRAY_XCB)

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr quint32 kNumLockKeysym = 0xFF7F;

// The keycodes of the current keyboard mapping that produce keysym.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t *connection, quint32 keysym)
{
    std::vector<xcb_keycode_t> keycodes;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    if (!reply)
        return keycodes;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    for (int i = 0; perKeycode > 0 && i < length; ++i) {
        const auto keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i / perKeycode);
        if (syms[i] == keysym && (keycodes.empty() || keycodes.back() != keycode))
            keycodes.push_back(keycode);
    }
    std::free(reply);
    return keycodes;
}

// The modifier mask that Num Lock sets (usually Mod2); 0 without Num Lock.
quint16 numLockMask(xcb_connection_t *connection)
{
    const std::vector<xcb_keycode_t> numLock = keycodesFor(connection, kNumLockKeysym);
    if (numLock.empty())
        return 0;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return 0;
    quint16 mask = 0;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (std::find(numLock.begin(), numLock.end(), keycodes[modifier * perModifier + i]) != numLock.end())
                mask = static_cast<quint16>(1u << modifier);
    std::free(reply);
    return mask;
}

} // namespace

class GlobalHotKey::Grab : public QAbstractNativeEventFilter
{
public:
    Grab(unsigned modifiers, unsigned virtualKey, std::function<void()> pressed)
        : m_pressed(std::move(pressed))
    {
        auto *x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr;
        m_connection = x11 ? x11->connection() : nullptr;
        const quint32 keysym = keysymForVirtualKey(virtualKey);
        if (!m_connection || keysym == 0)
            return;
        const std::vector<xcb_keycode_t> keycodes = keycodesFor(m_connection, keysym);
        if (keycodes.empty())
            return;
        m_keycode = keycodes.front();

        if (modifiers & trayapi::ModShift)
            m_modifiers |= XCB_MOD_MASK_SHIFT;
        if (modifiers & trayapi::ModControl)
            m_modifiers |= XCB_MOD_MASK_CONTROL;
        if (modifiers & trayapi::ModAlt)
            m_modifiers |= XCB_MOD_MASK_1;
        // The key must work whatever the state of Caps Lock and Num Lock.
        m_ignored = XCB_MOD_MASK_LOCK | numLockMask(m_connection);
        for (quint16 extra : {quint16(0), quint16(XCB_MOD_MASK_LOCK), quint16(m_ignored & ~XCB_MOD_MASK_LOCK),
                              m_ignored})
            if (std::find(m_variants.begin(), m_variants.end(), extra) == m_variants.end())
                m_variants.push_back(extra);

        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem;
             xcb_screen_next(&it))
            m_roots.push_back(it.data->root);

        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_window_t root : m_roots)
            for (quint16 extra : m_variants)
                cookies.push_back(xcb_grab_key_checked(m_connection, 0, root, m_modifiers | extra, m_keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                refused = true;
                std::free(error);
            }
        if (refused) {
            ungrab();
            return;
        }
        m_grabbed = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Grab() override
    {
        if (!m_grabbed)
            return;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
    }

    bool grabbed() const { return m_grabbed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        const quint16 state = key->state & ~m_ignored & 0xFF;
        if (key->detail != m_keycode || state != m_modifiers
            || std::find(m_roots.begin(), m_roots.end(), key->event) == m_roots.end())
            return false;
        m_pressed();
        return true;
    }

private:
    // Gives up this client's grabs of the combination (those it holds only).
    void ungrab()
    {
        for (xcb_window_t root : m_roots)
            for (quint16 extra : m_variants)
                xcb_ungrab_key(m_connection, m_keycode, root, m_modifiers | extra);
        xcb_flush(m_connection);
    }

    std::function<void()> m_pressed;
    xcb_connection_t *m_connection = nullptr;
    xcb_keycode_t m_keycode = 0;
    quint16 m_modifiers = 0;
    quint16 m_ignored = 0;
    std::vector<quint16> m_variants;
    std::vector<xcb_window_t> m_roots;
    bool m_grabbed = false;
};

#elif defined(Q_OS_WIN)

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <qt_windows.h>

class GlobalHotKey::Grab : public QAbstractNativeEventFilter
{
public:
    Grab(unsigned modifiers, unsigned virtualKey, std::function<void()> pressed)
        : m_pressed(std::move(pressed))
    {
        // Thread hot keys (no window): identifiers 0x0000-0xBFFF are the application's.
        static int nextId = 1;
        m_id = nextId;
        nextId = nextId >= 0xBFFF ? 1 : nextId + 1;
        // The modifier values are the system's own MOD_ALT, MOD_CONTROL, MOD_SHIFT.
        if (!::RegisterHotKey(nullptr, m_id, modifiers, virtualKey))
            return;
        m_grabbed = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Grab() override
    {
        if (!m_grabbed)
            return;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        ::UnregisterHotKey(nullptr, m_id);
    }

    bool grabbed() const { return m_grabbed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_HOTKEY || msg->hwnd != nullptr || static_cast<int>(msg->wParam) != m_id)
            return false;
        m_pressed();
        return true;
    }

private:
    std::function<void()> m_pressed;
    int m_id = 0;
    bool m_grabbed = false;
};

#else

// No system-wide keys on this platform: nothing is ever grabbed.
class GlobalHotKey::Grab
{
public:
    Grab(unsigned, unsigned, std::function<void()>) {}
    bool grabbed() const { return false; }
};

#endif

GlobalHotKey::GlobalHotKey(unsigned modifiers, unsigned virtualKey, std::function<void()> pressed)
    : m_grab(std::make_unique<Grab>(modifiers, virtualKey, std::move(pressed)))
{
}

GlobalHotKey::~GlobalHotKey() = default;

bool GlobalHotKey::grabbed() const
{
    return m_grab->grabbed();
}
