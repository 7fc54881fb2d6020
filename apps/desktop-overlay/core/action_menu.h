// What the floating panel's card shows for a state of the view model, as plain data:
// the toolkit layer draws it and wires its buttons to the view model's intents.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay_action.h"

namespace kestro::overlay {

inline constexpr int kPanelWidth = 320;
inline constexpr int kPanelMinHeight = 72;

// The header line: the selection on one line, trimmed, cut to 60 characters plus "…"
// when longer; "Kestro" for an empty selection.
std::string headerTitle(std::string_view selection);
// 🇬🇧 for "en" and the other 14 known codes; 🌐 for any other code.
std::string flagEmoji(std::string_view code);
// "🇷🇺 RU".
std::string languageBadge(std::string_view code);

enum class PanelIntent { action, apply, copy, saveResult, cancel, signIn, grantPermission };

struct PanelButton {
    std::string title;
    std::string hint;  // the key that does the same, shown beside the title
    bool primary = false;
    PanelIntent intent = PanelIntent::cancel;
    OverlayAction action = OverlayAction::translate;  // for PanelIntent::action
    std::string symbol;                               // a button drawn as a symbol only

    bool operator==(const PanelButton&) const = default;
};

struct PanelContent {
    enum class Kind { menu, loading, result, status, prompt };
    Kind kind = Kind::menu;
    std::string headerSymbol = "character.bubble";
    std::string headerTitle;
    std::optional<std::string> languageBadge;
    // menu: one button per action (symbol, title, raw value as hint)
    std::vector<PanelButton> rows;
    // loading: the progress text; result: the action line; status: the message;
    // prompt: the title
    std::string symbol;
    std::string title;
    bool warning = false;
    std::string detail;  // prompt detail
    std::string body;    // the result text, selectable
    bool largeBody = false;
    std::vector<PanelButton> buttons;
};

struct PanelState {
    Phase phase;
    std::string selection;
    std::optional<std::string> detectedLanguage;
    bool autoSaveVocab = false;
};

PanelContent panelContent(const PanelState& state);

// Where the panel goes: 12 px right of and below the pointer, kept 8 px inside the
// work area of the pointer's monitor (X11 coordinates, origin top left).
struct PanelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct PanelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PanelPoint&) const = default;
};
PanelPoint panelOrigin(PanelPoint pointer, int height, const std::optional<PanelRect>& workArea);

}  // namespace kestro::overlay
