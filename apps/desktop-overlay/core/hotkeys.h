// Global shortcuts: the stored binding, the slot it is stored under, its display
// text, and the registration service that the platform provides (passive key grabs
// on X11, an in-memory fake in tests).
//
// A binding keeps the JSON record {keyCode, modifiers}. On X11 `keyCode` is the
// keysym of the key's unshifted symbol in the first layout group (so "d" for the D
// key, which is the same physical key on a Russian layout), and `modifiers` keeps
// the four modifier bits of the record's format: Command is read as Super, Option
// as Alt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "overlay_action.h"
#include "preferences.h"

namespace kestro::overlay {

// X keysyms the overlay names (values of X11's keysymdef.h; core needs no X headers).
namespace keysym {
inline constexpr std::uint32_t space = 0x0020;
inline constexpr std::uint32_t digit0 = 0x0030;
inline constexpr std::uint32_t tab = 0xff09;
inline constexpr std::uint32_t returnKey = 0xff0d;
inline constexpr std::uint32_t escape = 0xff1b;
inline constexpr std::uint32_t kpEnter = 0xff8d;
inline constexpr std::uint32_t kp0 = 0xffb0;
inline constexpr std::uint32_t f1 = 0xffbe;
inline constexpr std::uint32_t f35 = 0xffe0;
inline constexpr std::uint32_t letterD = 0x0064;
}  // namespace keysym

// The modifier bits of a stored binding.
namespace CarbonModifiers {
inline constexpr std::uint32_t command = 256;  // Super
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;  // Alt
inline constexpr std::uint32_t control = 4096;
inline constexpr std::uint32_t all = command | shift | option | control;

// Which X modifier bits Super and Alt sit on (Mod4 and Mod1 on most keymaps; the
// platform reads the real ones from the modifier mapping).
struct XModifierRoles {
    unsigned super = 0x40;
    unsigned alt = 0x08;
};
inline constexpr unsigned kXShift = 0x01;
inline constexpr unsigned kXControl = 0x04;

// An X event's modifier state as binding bits; Lock, NumLock and layout-group bits
// are ignored.
std::uint32_t from(unsigned xState, const XModifierRoles& roles = {});
// The X modifier mask that a binding's bits stand for.
unsigned toX(std::uint32_t modifiers, const XModifierRoles& roles = {});
}  // namespace CarbonModifiers

struct HotkeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const HotkeyBinding&) const = default;

    Json toJson() const;
    // Nothing unless `value` is an object whose `keyCode` and `modifiers` are
    // non-negative integers that fit 32 bits.
    static std::optional<HotkeyBinding> fromJson(const Json& value);

    // A grab of this binding would not swallow ordinary typing: it holds Ctrl, Alt or
    // Super, or its key is a function key.
    bool safeToGrab() const;
};

// Super+Shift+D.
inline constexpr HotkeyBinding kDefaultPanelHotkey{keysym::letterD,
                                                   CarbonModifiers::command | CarbonModifiers::shift};

// Where a shortcut is stored: the menu shortcut, or one action's direct shortcut.
struct HotkeySlot {
    std::optional<OverlayAction> action;  // none: the menu shortcut

    static HotkeySlot openPanel() { return {}; }
    static HotkeySlot forAction(OverlayAction a) { return {a}; }

    std::string defaultsKey() const;
    // The id the shortcut is registered under: 1 for the menu, 10 + raw value for an action.
    int hotkeyId() const;
};

// The stored binding of a slot: the menu falls back to Super+Shift+D, actions to none.
std::optional<HotkeyBinding> hotkey(const PreferencesStore& store, const HotkeySlot& slot);
// Stores `binding` under the slot's key, or removes the key for none.
void setHotkey(PreferencesStore& store, const std::optional<HotkeyBinding>& binding, const HotkeySlot& slot);

namespace HotkeyFormatter {
// "Ctrl+Alt+Shift+Super+<key>", modifiers in that order.
std::string string(std::uint32_t keyCode, std::uint32_t modifiers);
// "D", "5", "Space", "Enter", "Tab", "Esc", "F5", punctuation as itself; any other
// keysym is "key" followed by its value in decimal.
std::string keyName(std::uint32_t keyCode);
}  // namespace HotkeyFormatter

// Registers global shortcuts. Handlers run on the window thread.
class HotKeyService {
  public:
    virtual ~HotKeyService() = default;
    // Replaces any registration under `id`; false when the system refuses the
    // shortcut (another program holds it) or the binding is not grabbable.
    virtual bool registerHotKey(int id, const HotkeyBinding& binding, std::function<void()> handler) = 0;
    virtual void unregister(int id) = 0;
    virtual void unregisterAll() = 0;
};

}  // namespace kestro::overlay
