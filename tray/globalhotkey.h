// One key combination grabbed system-wide: pressing it anywhere runs the
// pressed callback (from the event loop's native event handling). On X11 it
// is a passive key grab on the root window, on Windows a registered hot key;
// elsewhere nothing can be grabbed.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class GlobalHotKey
{
public:
    // modifiers: trayapi::ModAlt, ModControl, ModShift; virtualKey: a
    // virtual-key code. Whether it worked: grabbed().
    GlobalHotKey(unsigned modifiers, unsigned virtualKey, std::function<void()> pressed);
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey &) = delete;
    GlobalHotKey &operator=(const GlobalHotKey &) = delete;

    // False when the combination is taken by another program, the key has no
    // equivalent here, or the platform has no system-wide keys.
    bool grabbed() const;

    // The X11 keysym of a virtual-key code; 0 for a code without one.
    static quint32 keysymForVirtualKey(unsigned virtualKey);

    class Grab;

private:
    std::unique_ptr<Grab> m_grab;
};
