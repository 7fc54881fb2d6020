#include "x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <memory>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

constexpr unsigned kModifierBits =
    ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

// Runs `task` on the window thread once the current event is handled: a shortcut's
// work (a capture spins nested main loops) must not run inside GDK's event filter.
void later(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};
struct ModifierMapDeleter {
    void operator()(XModifierKeymap* m) const {
        if (m) XFreeModifiermap(m);
    }
};
using ModifierMap = std::unique_ptr<XModifierKeymap, ModifierMapDeleter>;

// Other programs' windows can be destroyed between two requests about them (the
// active window closes as the shortcut is pressed): a BadWindow then must not reach
// GDK's default handler, which ends the program.
class ForeignWindowErrorTrap {
  public:
    ForeignWindowErrorTrap() : display_(gdk_display_get_default()) {
        if (display_) gdk_x11_display_error_trap_push(display_);
    }
    ~ForeignWindowErrorTrap() {
        if (display_) gdk_x11_display_error_trap_pop_ignored(display_);
    }
    ForeignWindowErrorTrap(const ForeignWindowErrorTrap&) = delete;
    ForeignWindowErrorTrap& operator=(const ForeignWindowErrorTrap&) = delete;

  private:
    GdkDisplay* display_;
};

// A window-valued or cardinal property's first item.
std::optional<unsigned long> cardinalProperty(Display* d, Window w, const char* name, Atom type) {
    ForeignWindowErrorTrap trap;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    const Atom property = XInternAtom(d, name, False);
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &count, &after, &raw) !=
        Success) {
        return std::nullopt;
    }
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (!data || count < 1 || format != 32) return std::nullopt;
    return *reinterpret_cast<unsigned long*>(data.get());
}

Window parentOf(Display* d, Window w) {
    ForeignWindowErrorTrap trap;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    return parent == root ? 0 : parent;
}

// The process id set on the window or the nearest ancestor that has one.
std::optional<unsigned long> pidOf(Display* d, Window w) {
    for (int depth = 0; w && depth < 16; ++depth, w = parentOf(d, w)) {
        if (auto pid = cardinalProperty(d, w, "_NET_WM_PID", XA_CARDINAL)) return pid;
    }
    return std::nullopt;
}

}  // namespace

Display* gdkXDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// --- X11Keyboard

std::unique_ptr<X11Keyboard> X11Keyboard::create() {
    Display* display = gdkXDisplay();
    if (!display) return nullptr;
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(display));
}

X11Keyboard::X11Keyboard(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    ModifierMap map(XGetModifierMapping(display_));
    if (map) {
        for (int mod = 3; mod < 8; ++mod) {  // Mod1 .. Mod5
            for (int k = 0; k < map->max_keypermod; ++k) {
                const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
                if (!code) continue;
                const KeySym sym = XkbKeycodeToKeysym(display_, code, 0, 0);
                const unsigned bit = 1u << mod;
                if (sym == XK_Super_L || sym == XK_Super_R) roles_.super = bit;
                if (sym == XK_Alt_L || sym == XK_Alt_R) roles_.alt = bit;
                if (sym == XK_Num_Lock) numLock_ = bit;
            }
        }
    }
    gdk_window_add_filter(nullptr, &X11Keyboard::filter, this);
}

X11Keyboard::~X11Keyboard() {
    gdk_window_remove_filter(nullptr, &X11Keyboard::filter, this);
    release();
    unregisterAll();
}

std::vector<unsigned> X11Keyboard::lockVariants(unsigned mods) const {
    std::vector<unsigned> out{mods, mods | LockMask};
    if (numLock_) {
        out.push_back(mods | numLock_);
        out.push_back(mods | numLock_ | LockMask);
    }
    return out;
}

void X11Keyboard::ungrabKey(KeyCode keycode, unsigned mods) {
    for (unsigned v : lockVariants(mods)) XUngrabKey(display_, keycode, v, root_);
}

bool X11Keyboard::registerHotKey(int id, const HotkeyBinding& binding, std::function<void()> handler) {
    unregister(id);
    if (!binding.safeToGrab()) return false;
    const KeyCode keycode = XKeysymToKeycode(display_, binding.keyCode);
    if (!keycode) return false;
    const unsigned mods = CarbonModifiers::toX(binding.modifiers, roles_);
    for (const auto& [otherId, other] : hotkeys_) {
        if (other.keycode == keycode && other.mods == mods) return false;
    }
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned v : lockVariants(mods))
        XGrabKey(display_, keycode, v, root_, False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    if (gdk_x11_display_error_trap_pop(gdk) != 0) {
        // Another program holds the combination (BadAccess): leave no partial grab.
        gdk_x11_display_error_trap_push(gdk);
        ungrabKey(keycode, mods);
        XSync(display_, False);
        gdk_x11_display_error_trap_pop_ignored(gdk);
        return false;
    }
    hotkeys_[id] = Hotkey{keycode, mods, std::move(handler)};
    return true;
}

void X11Keyboard::unregister(int id) {
    const auto it = hotkeys_.find(id);
    if (it == hotkeys_.end()) return;
    ungrabKey(it->second.keycode, it->second.mods);
    XFlush(display_);
    hotkeys_.erase(it);
}

void X11Keyboard::unregisterAll() {
    for (const auto& [id, hotkey] : hotkeys_) ungrabKey(hotkey.keycode, hotkey.mods);
    XFlush(display_);
    hotkeys_.clear();
}

void X11Keyboard::grab(const std::set<std::uint32_t>& keysyms, std::function<bool(std::uint32_t)> handler) {
    std::set<KeyCode> wanted;
    for (std::uint32_t sym : keysyms) {
        if (const KeyCode code = XKeysymToKeycode(display_, sym)) wanted.insert(code);
    }
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    for (KeyCode code : panelKeycodes_) {
        if (!wanted.count(code)) ungrabKey(code, 0);
    }
    for (KeyCode code : wanted) {
        if (panelKeycodes_.count(code)) continue;
        // Synchronous: the keyboard waits for our answer, so that a key the panel does
        // not use can be replayed to the focused program as if never grabbed.
        for (unsigned v : lockVariants(0))
            XGrabKey(display_, code, v, root_, False, GrabModeAsync, GrabModeSync);
    }
    XSync(display_, False);
    // A key another program holds simply stays with it.
    gdk_x11_display_error_trap_pop_ignored(gdk);
    panelKeycodes_ = std::move(wanted);
    panelKeysyms_ = keysyms;
    panelHandler_ = std::move(handler);
}

void X11Keyboard::release() {
    for (KeyCode code : panelKeycodes_) ungrabKey(code, 0);
    XFlush(display_);
    panelKeycodes_.clear();
    panelKeysyms_.clear();
    panelHandler_ = nullptr;
}

GdkFilterReturn X11Keyboard::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != KeyPress || event->xkey.window != static_cast<X11Keyboard*>(self)->root_) {
        return GDK_FILTER_CONTINUE;
    }
    return static_cast<X11Keyboard*>(self)->onKeyPress(event->xkey) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

bool X11Keyboard::onKeyPress(const XKeyEvent& key) {
    const unsigned state = key.state & kModifierBits & ~numLock_;
    const auto keycode = static_cast<KeyCode>(key.keycode);
    if (state == 0 && panelKeycodes_.count(keycode)) {
        KeySym sym = XkbKeycodeToKeysym(display_, keycode, 0, 0);
        const KeySym numLocked = XkbKeycodeToKeysym(display_, keycode, 0, 1);
        if ((key.state & numLock_) && IsKeypadKey(numLocked)) sym = numLocked;
        if (panelKeysyms_.count(static_cast<std::uint32_t>(sym)) && panelHandler_) {
            XAllowEvents(display_, AsyncKeyboard, key.time);
            XFlush(display_);
            auto handler = panelHandler_;
            later([handler, sym] { handler(static_cast<std::uint32_t>(sym)); });
            return true;
        }
        // Keypad End with Num Lock off, say: the focused program gets it.
        XAllowEvents(display_, ReplayKeyboard, key.time);
        XFlush(display_);
        return true;
    }
    for (const auto& [id, hotkey] : hotkeys_) {
        if (hotkey.keycode == keycode && hotkey.mods == state) {
            later(hotkey.handler);
            return true;
        }
    }
    // A press from a grab that was lifted while the key went down: never leave the
    // keyboard frozen.
    XAllowEvents(display_, ReplayKeyboard, key.time);
    return false;
}

// --- X11Desktop

X11Desktop::X11Desktop(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
}

void X11Desktop::awaitShortcutRelease() {
    std::set<KeyCode> modifiers;
    if (ModifierMap map{XGetModifierMapping(display_)}) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            if (map->modifiermap[i]) modifiers.insert(map->modifiermap[i]);
        }
    }
    // While the shortcut's letter is held the program in front has lost its focus to
    // the grab, and the accessibility bus shows no focused object.
    for (int attempt = 0; attempt < 80; ++attempt) {
        char keys[32];
        XQueryKeymap(display_, keys);
        bool held = false;
        for (int code = 8; code < 256 && !held; ++code) {
            held = (keys[code / 8] & (1 << (code % 8))) && !modifiers.count(static_cast<KeyCode>(code));
        }
        if (!held) return;
        g_usleep(10 * 1000);
    }
}

Window X11Desktop::activeWindow() {
    if (auto active = cardinalProperty(display_, root_, "_NET_ACTIVE_WINDOW", XA_WINDOW); active && *active) {
        return static_cast<Window>(*active);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

std::string X11Desktop::activeWindowClass() {
    Window w = activeWindow();
    for (int depth = 0; w && depth < 16; ++depth, w = parentOf(display_, w)) {
        XClassHint hint{nullptr, nullptr};
        ForeignWindowErrorTrap trap;
        if (XGetClassHint(display_, w, &hint)) {
            std::unique_ptr<char, XFreeDeleter> name(hint.res_name);
            std::unique_ptr<char, XFreeDeleter> cls(hint.res_class);
            return cls ? cls.get() : (name ? name.get() : "");
        }
    }
    return "";
}

std::optional<std::string> X11Desktop::primaryOfActiveProgram() {
    const Window owner = XGetSelectionOwner(display_, XA_PRIMARY);
    const Window active = activeWindow();
    if (!owner || !active) return std::nullopt;
    // PRIMARY holds the last selection of any program: text selected an hour ago in
    // another window must never be what Apply replaces here.
    const auto ownerPid = pidOf(display_, owner);
    const auto activePid = pidOf(display_, active);
    bool same = false;
    if (ownerPid && activePid) {
        same = *ownerPid == *activePid;
    } else {
        // Without process ids: the same X client, whose ids share the high bits
        // above the server's default 21-bit resource range.
        same = (owner >> 21) == (active >> 21);
    }
    if (!same) return std::nullopt;
    native::GCharPtr text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY)));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

void X11Desktop::releaseHeldModifiers() {
    ModifierMap map(XGetModifierMapping(display_));
    if (!map) return;
    char keys[32];
    XQueryKeymap(display_, keys);
    // With Super+Shift still down the program would see Ctrl+Shift+Super+C and copy nothing.
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        if (code && (keys[code / 8] & (1 << (code % 8))))
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
}

void X11Desktop::sendControlChord(unsigned long keysym) {
    if (!xtest_) return;
    releaseHeldModifiers();
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(display_, keysym);
    if (!control || !key) return;
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XFlush(display_);
}

void X11Desktop::sendCopy() { sendControlChord(XK_c); }
void X11Desktop::sendPaste() { sendControlChord(XK_v); }

}  // namespace kestro::overlay
