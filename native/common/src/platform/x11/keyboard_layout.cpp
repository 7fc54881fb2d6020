/*
 * Answers which keyboard layout is active on an X display by combining XKB's group number with the
 * layout names in a root window property. activeLayout does this for both users: currentX11Layout,
 * which opens a connection for one reading, and X11Watch, which keeps its connection open. The
 * watch subscribes to group, keyboard and property changes, lets GLib's main loop wait on the
 * connection's socket, and on a relevant event reads the layout afresh and passes its language to
 * the callback.
 */
#include "kestro/native/platform/x11/keyboard_layout.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib-unix.h>
#include <glib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/native/glib_ptr.h"

namespace kestro::native {

namespace {

// The layout and variant lists of the "_XKB_RULES_NAMES" root property
// (rules \0 model \0 layout \0 variant \0 options).
std::pair<std::string, std::string> ruleNames(Display* display, Atom rulesAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::pair<std::string, std::string> out;
    // The atom is None when currentX11Layout finds that nobody has created it; the lists then stay
    // empty and layoutOfGroup gives none. The length of 1024 counts 32-bit units, so up to 4096
    // bytes are read.
    if (rulesAtom != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), rulesAtom, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data && type == XA_STRING && format == 8) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Runs one step past the data to close a last field that has no terminator. The test for i
        // == count comes first so that data[count] is not looked at.
        // "evdev\0pc105\0us,de\0,nodeadkeys" gives "us,de" as field 2 and ",nodeadkeys" as field
        // 3.
        for (size_t i = 0; i <= count; ++i) {
            if (i == count || data[i] == 0) {
                fields.emplace_back(reinterpret_cast<char*>(data) + start, i - start);
                start = i + 1;
            }
        }
        if (fields.size() > 2) out.first = fields[2];
        if (fields.size() > 3) out.second = fields[3];
    }
    // Xlib may hand over a buffer even when its type or format is not the wanted one, so this
    // stands outside the check.
    if (data) XFree(data);
    return out;
}

std::optional<ActiveLayout> activeLayout(Display* display, Atom rulesAtom) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    auto [layouts, variants] = ruleNames(display, rulesAtom);
    // The effective group counts from zero, as do the comma-separated lists it indexes.
    return layoutOfGroup(layouts, variants, state.group);
}

class X11Watch final : public KeyboardLanguageWatch {
  public:
    // Takes over the display, which the destructor closes. GLib keeps the `this` pointer, so the
    // object must stay at its address while the source exists.
    explicit X11Watch(Display* display) : display_(display) {
        // False creates the atom when it is missing, so a property set later can still be
        // recognised in drain.
        rulesAtom_ = XInternAtom(display_, "_XKB_RULES_NAMES", False);
        // Limited to group changes; otherwise each press of a modifier such as Shift would wake
        // the watch as well.
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask, XkbNewKeyboardNotifyMask);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XFlush(display_);
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor);
        // Attached to GLib's default main context, whose thread therefore runs drain and the
        // callback.
        source_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN, &X11Watch::onReadable, this);
    }
    ~X11Watch() override {
        // The source goes first because it polls the socket that closing the display shuts.
        if (source_) g_source_remove(source_);
        XCloseDisplay(display_);
    }

    std::optional<std::string> currentLanguage() override {
        auto active = activeLayout(display_, rulesAtom_);
        if (!active) return std::nullopt;
        return LayoutLanguages::system().languageOf(active->layout, active->variant);
    }

    void onChange(std::function<void(std::optional<std::string>)> callback) override {
        callback_ = std::move(callback);
    }

  private:
    static gboolean onReadable(gint, GIOCondition, gpointer self) {
        static_cast<X11Watch*>(self)->drain();
        return G_SOURCE_CONTINUE;
    }

    void drain() {
        bool changed = false;
        // One wake-up can stand for several queued events. They are read in one go and lead to a
        // single callback with the state found afterwards.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // All XKB events share this one event type; the kind is told by xkb_type inside.
            if (event.type == xkbEventBase_) {
                auto* xkb = reinterpret_cast<XkbEvent*>(&event);
                if (xkb->any.xkb_type == XkbStateNotify && (xkb->state.changed & XkbGroupStateMask))
                    changed = true;
                if (xkb->any.xkb_type == XkbNewKeyboardNotify) changed = true;
            } else if (event.type == PropertyNotify && event.xproperty.atom == rulesAtom_) {
                changed = true;
            }
        }
        if (changed && callback_) callback_(currentLanguage());
    }

    Display* display_;
    Atom rulesAtom_ = None;
    // Stays at -1, which no X event type equals, until the extension query fills it in.
    int xkbEventBase_ = -1;
    guint source_ = 0;
    std::function<void(std::optional<std::string>)> callback_;
};

}  // namespace

std::optional<ActiveLayout> currentX11Layout() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    // XkbOpenDisplay gives null when the display cannot be reached or lacks a compatible XKB.
    // Otherwise the connection is closed on return.
    GPtr<Display, XCloseDisplay> display(XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason));
    if (!display) return std::nullopt;
    // True only looks the atom up, so a single reading leaves nothing new on the server.
    return activeLayout(display.get(), XInternAtom(display.get(), "_XKB_RULES_NAMES", True));
}

std::unique_ptr<KeyboardLanguageWatch> openX11KeyboardLanguageWatch() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    if (!display) return nullptr;
    // From here the watch owns the connection.
    return std::make_unique<X11Watch>(display);
}

}  // namespace kestro::native
