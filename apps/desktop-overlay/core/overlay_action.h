// The five things the overlay does with a selection, in menu order, and the panel's
// phases.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestro::overlay {

enum class OverlayAction { translate = 1, translateRead = 2, paraphrase = 3, grammar = 4, save = 5 };

inline constexpr std::array<OverlayAction, 5> kAllOverlayActions{
    OverlayAction::translate, OverlayAction::translateRead, OverlayAction::paraphrase, OverlayAction::grammar,
    OverlayAction::save};

// The action whose raw value is `raw`; nothing outside 1 to 5.
std::optional<OverlayAction> overlayActionFromRaw(int raw);
int rawValue(OverlayAction action);

std::string_view actionTitle(OverlayAction action);
// The symbol name the panel draws for the action.
std::string_view actionSymbol(OverlayAction action);
// "Translating", "Paraphrasing", "Checking grammar", "Saving".
std::string_view actionVerb(OverlayAction action);
// Whether the action's result replaces the selection (the read translation and the
// vocabulary save do not).
bool replacesSelection(OverlayAction action);

struct Phase {
    enum class Kind { menu, loading, result, error, saved, signedOut, needsPermission };
    Kind kind = Kind::menu;
    OverlayAction action = OverlayAction::translate;  // loading and result
    std::string text;                                 // result text, error message

    static Phase menu() { return {}; }
    static Phase loading(OverlayAction a) { return {Kind::loading, a, {}}; }
    static Phase result(OverlayAction a, std::string t) { return {Kind::result, a, std::move(t)}; }
    static Phase error(std::string message) {
        return {Kind::error, OverlayAction::translate, std::move(message)};
    }
    static Phase saved() { return {Kind::saved, OverlayAction::translate, {}}; }
    static Phase signedOut() { return {Kind::signedOut, OverlayAction::translate, {}}; }
    static Phase needsPermission() { return {Kind::needsPermission, OverlayAction::translate, {}}; }

    bool operator==(const Phase& other) const {
        if (kind != other.kind) return false;
        switch (kind) {
            case Kind::loading:
                return action == other.action;
            case Kind::result:
                return action == other.action && text == other.text;
            case Kind::error:
                return text == other.text;
            default:
                return true;
        }
    }
};

std::string describe(const Phase& phase);

}  // namespace kestro::overlay
