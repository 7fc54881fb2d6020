/*
 * Converts shortcuts between X modifier masks, the bits of a stored binding, JSON records and
 * display text. A slot supplies both the preferences key and the registration id. Reading goes
 * from the store through the JSON parser, and a record that does not parse counts as absent.
 * Modifiers are mapped bit by bit in both directions because the bits of Alt and Super depend on
 * the keymap.
 */
#include "hotkeys.h"

#include <limits>

namespace kestro::overlay {

namespace CarbonModifiers {

// With the default roles, state 0x41 (Shift and Super) gives 512 | 256 = 768.
std::uint32_t from(unsigned xState, const XModifierRoles& roles) {
    std::uint32_t out = 0;
    if (xState & kXControl) out |= control;
    if (xState & roles.alt) out |= option;
    if (xState & kXShift) out |= shift;
    if (xState & roles.super) out |= command;
    return out;
}

// Bits outside the four known ones are dropped without an error.
unsigned toX(std::uint32_t modifiers, const XModifierRoles& roles) {
    unsigned out = 0;
    if (modifiers & control) out |= kXControl;
    if (modifiers & option) out |= roles.alt;
    if (modifiers & shift) out |= kXShift;
    if (modifiers & command) out |= roles.super;
    return out;
}

}  // namespace CarbonModifiers

Json HotkeyBinding::toJson() const { return Json{{"keyCode", keyCode}, {"modifiers", modifiers}}; }

std::optional<HotkeyBinding> HotkeyBinding::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto field = [&](const char* name) -> std::optional<std::uint32_t> {
        const auto it = value.find(name);
        if (it == value.end() || !it->is_number_integer()) return std::nullopt;
        // Large unsigned values are range-checked as 64-bit unsigned, since reading them as signed
        // could turn them negative.
        if (it->is_number_unsigned()) {
            const auto v = it->get<std::uint64_t>();
            if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
            return static_cast<std::uint32_t>(v);
        }
        const auto v = it->get<std::int64_t>();
        // The check comes before the narrowing cast, so an out-of-range value is refused instead
        // of wrapping to another key.
        if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    };
    const auto key = field("keyCode");
    const auto mods = field("modifiers");
    if (!key || !mods) return std::nullopt;
    return HotkeyBinding{*key, *mods};
}

bool HotkeyBinding::safeToGrab() const {
    using namespace CarbonModifiers;
    // Key 0 is no key at all, so it is refused even with modifiers held. Shift alone does not
    // qualify below, because Shift plus a letter is ordinary typing.
    if (keyCode == 0) return false;
    if (modifiers & (control | option | command)) return true;
    return keyCode >= keysym::f1 && keyCode <= keysym::f35;
}

std::string HotkeySlot::defaultsKey() const {
    if (!action) return "kestro.overlay.hotkey.panel";
    return "kestro.overlay.hotkey.action." + std::to_string(static_cast<int>(*action));
}

// Actions get 11 to 15, which keeps them clear of the menu's 1.
int HotkeySlot::hotkeyId() const { return action ? 10 + static_cast<int>(*action) : 1; }

std::optional<HotkeyBinding> hotkey(const PreferencesStore& store, const HotkeySlot& slot) {
    if (const auto stored = store.get(slot.defaultsKey())) {
        if (auto binding = HotkeyBinding::fromJson(*stored)) return binding;
    }
    if (!slot.action) return kDefaultPanelHotkey;
    return std::nullopt;
}

void setHotkey(PreferencesStore& store, const std::optional<HotkeyBinding>& binding, const HotkeySlot& slot) {
    if (binding) {
        store.set(slot.defaultsKey(), binding->toJson());
    } else {
        // For the menu slot, removal brings the default shortcut back on the next read; it does
        // not switch the shortcut off.
        store.remove(slot.defaultsKey());
    }
}

namespace HotkeyFormatter {

std::string string(std::uint32_t keyCode, std::uint32_t modifiers) {
    using namespace CarbonModifiers;
    std::string out;
    if (modifiers & control) out += "Ctrl+";
    if (modifiers & option) out += "Alt+";
    if (modifiers & shift) out += "Shift+";
    if (modifiers & command) out += "Super+";
    return out + keyName(keyCode);
}

std::string keyName(std::uint32_t keyCode) {
    // Both letter cases show as a capital: 'd' is 100, and 100 - 97 + 65 = 68, which is 'D'.
    if (keyCode >= 'a' && keyCode <= 'z') return std::string(1, static_cast<char>(keyCode - 'a' + 'A'));
    if (keyCode >= 'A' && keyCode <= 'Z') return std::string(1, static_cast<char>(keyCode));
    if (keyCode >= '0' && keyCode <= '9') return std::string(1, static_cast<char>(keyCode));
    switch (keyCode) {
        case keysym::space:
            return "Space";
        case keysym::returnKey:
            return "Enter";
        case keysym::tab:
            return "Tab";
        case keysym::escape:
            return "Esc";
        case '=':
        case '-':
        case '[':
        case ']':
        case ';':
        case '\'':
        case ',':
        case '.':
        case '/':
        case '\\':
        case '`':
            return std::string(1, static_cast<char>(keyCode));
        default:
            break;
    }
    // Function keysyms are consecutive, so f1 + 4 gives "F5".
    if (keyCode >= keysym::f1 && keyCode <= keysym::f35)
        return "F" + std::to_string(keyCode - keysym::f1 + 1);
    return "key" + std::to_string(keyCode);
}

}  // namespace HotkeyFormatter

}  // namespace kestro::overlay
