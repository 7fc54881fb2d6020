// Keyboard on X11: the global shortcuts and the panel's keys as passive grabs on the
// root window, and the desktop facts a capture needs (the active window, PRIMARY,
// synthetic Ctrl+C / Ctrl+V through XTest). Uses GDK's own display connection, on
// the window thread.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/hotkeys.h"

namespace kestro::overlay {

// The global shortcuts (asynchronous grabs) and the panel's keys (synchronous grabs:
// a key the panel does not use is replayed to the focused program).
class X11Keyboard final : public HotKeyService, public KeyGrabber {
  public:
    // Null when the display is not an X11 one (Wayland: no global shortcuts).
    static std::unique_ptr<X11Keyboard> create();
    ~X11Keyboard() override;

    bool registerHotKey(int id, const HotkeyBinding& binding, std::function<void()> handler) override;
    void unregister(int id) override;
    void unregisterAll() override;

    void grab(const std::set<std::uint32_t>& keysyms, std::function<bool(std::uint32_t)> handler) override;
    void release() override;

  private:
    struct Hotkey {
        KeyCode keycode;
        unsigned mods;
        std::function<void()> handler;
    };
    explicit X11Keyboard(Display* display);
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    bool onKeyPress(const XKeyEvent& key);
    // The variants of `mods` with Caps Lock and Num Lock on or off.
    std::vector<unsigned> lockVariants(unsigned mods) const;
    void ungrabKey(KeyCode keycode, unsigned mods);

    Display* display_;
    Window root_;
    CarbonModifiers::XModifierRoles roles_;
    unsigned numLock_ = 0;
    std::map<int, Hotkey> hotkeys_;
    // The panel's grabs: keycode -> grabbed with modifiers 0.
    std::set<KeyCode> panelKeycodes_;
    std::set<std::uint32_t> panelKeysyms_;
    std::function<bool(std::uint32_t)> panelHandler_;
};

class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(Display* display);

    void awaitShortcutRelease() override;
    std::string activeWindowClass() override;
    std::optional<std::string> primaryOfActiveProgram() override;
    void sendCopy() override;
    void sendPaste() override;

    // Whether the XTest extension is there (synthetic keys work).
    bool hasXTest() const { return xtest_; }

  private:
    Window activeWindow();
    void releaseHeldModifiers();
    void sendControlChord(unsigned long keysym);

    Display* display_;
    Window root_;
    bool xtest_ = false;
};

// GDK's X display, or null under another backend.
Display* gdkXDisplay();

}  // namespace kestro::overlay
