/*
 * Turns a view-model state into plain panel data and works out where the panel goes, without
 * touching a toolkit or keeping state between calls. panelContent() fills the header through
 * headerTitle() and languageBadge(), then one case per phase sets the card kind, texts and
 * buttons. Fields a case leaves alone keep their defaults from PanelContent. panelOrigin() is
 * independent of this and needs just the pointer, the panel height and the work area.
 */
#include "action_menu.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "text.h"

namespace kestro::overlay {

// Line breaks become spaces before trimming, so a selection made of nothing but line breaks ends
// up empty and shows "Kestro". Length is counted in characters, not bytes: 60 characters stay as
// they are, 61 become the first 60 plus "…".
std::string headerTitle(std::string_view selection) {
    std::string oneLine(selection);
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
    const std::string title = trimmed(oneLine);
    if (title.empty()) return "Kestro";
    if (characterCount(title) >= 61) return firstCharacters(title, 60) + "…";
    return title;
}

std::string flagEmoji(std::string_view code) {
    static const std::map<std::string_view, std::string_view> flags = {
        {"en", "🇬🇧"}, {"es", "🇪🇸"}, {"ru", "🇷🇺"}, {"uk", "🇺🇦"}, {"de", "🇩🇪"},
        {"fr", "🇫🇷"}, {"it", "🇮🇹"}, {"pl", "🇵🇱"}, {"cs", "🇨🇿"}, {"hr", "🇭🇷"},
        {"tr", "🇹🇷"}, {"el", "🇬🇷"}, {"ar", "🇸🇦"}, {"he", "🇮🇱"}, {"ro", "🇷🇴"},
    };
    // The keys are lower case and the match is exact, so "EN" gets the globe.
    const auto it = flags.find(code);
    return std::string(it == flags.end() ? "🌐" : it->second);
}

std::string languageBadge(std::string_view code) {
    std::string upper(code);
    // The unsigned char parameter matters: toupper() is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The flag is looked up with the code as given, not the upper-case copy, which would miss the
    // table.
    return flagEmoji(code) + " " + upper;
}

namespace {

// The action in a pill is a filler: it has meaning for PanelIntent::action, which the callers here
// don't use.
PanelButton pill(std::string title, std::string hint, bool primary, PanelIntent intent) {
    return PanelButton{std::move(title), std::move(hint), primary, intent, OverlayAction::translate, {}};
}

}  // namespace

PanelContent panelContent(const PanelState& state) {
    PanelContent c;
    c.headerTitle = headerTitle(state.selection);
    if (state.detectedLanguage) c.languageBadge = languageBadge(*state.detectedLanguage);
    const Phase& phase = state.phase;
    switch (phase.kind) {
        case Phase::Kind::menu:
            c.kind = PanelContent::Kind::menu;
            for (OverlayAction a : kAllOverlayActions) {
                // The raw value doubles as the key hint beside the title.
                c.rows.push_back(PanelButton{std::string(actionTitle(a)), std::to_string(rawValue(a)), false,
                                             PanelIntent::action, a, std::string(actionSymbol(a))});
            }
            break;
        case Phase::Kind::loading:
            c.kind = PanelContent::Kind::loading;
            c.title = std::string(actionVerb(phase.action)) + "…";
            break;
        case Phase::Kind::result:
            c.kind = PanelContent::Kind::result;
            c.symbol = actionSymbol(phase.action);
            c.title = actionTitle(phase.action);
            c.body = phase.text;
            // A translation made for reading has no Apply, Copy or Cancel button; it offers
            // saving, or reports it when autoSaveVocab is on.
            if (phase.action == OverlayAction::translateRead) {
                c.largeBody = true;
                if (state.autoSaveVocab) {
                    // Shown below the translation as a status line, never with the pill.
                    c.detail = "Saved to vocabulary";
                } else {
                    c.buttons.push_back(pill("Save to vocab", "↵", true, PanelIntent::saveResult));
                }
            } else {
                c.buttons.push_back(pill("Apply", "↵", true, PanelIntent::apply));
                c.buttons.push_back(pill("Copy", "⇥", false, PanelIntent::copy));
                c.buttons.push_back(pill("Cancel", "esc", false, PanelIntent::cancel));
            }
            break;
        case Phase::Kind::error:
            c.kind = PanelContent::Kind::status;
            c.symbol = "exclamationmark.triangle.fill";
            c.warning = true;
            c.title = phase.text;
            // Title and hint stay empty because this button is drawn as a symbol.
            c.buttons.push_back(PanelButton{"", "", false, PanelIntent::cancel, OverlayAction::translate,
                                            "xmark.circle.fill"});
            break;
        case Phase::Kind::saved:
            c.kind = PanelContent::Kind::status;
            c.symbol = "star.fill";
            c.title = "Saved to vocabulary";
            break;
        case Phase::Kind::signedOut:
            c.kind = PanelContent::Kind::prompt;
            c.symbol = "person.crop.circle.badge.questionmark";
            c.title = "Sign in to Kestro";
            c.detail = "Connect your account to translate and rewrite.";
            c.buttons.push_back(pill("Sign in", "", true, PanelIntent::signIn));
            c.buttons.push_back(pill("Close", "", false, PanelIntent::cancel));
            break;
        case Phase::Kind::needsPermission:
            c.kind = PanelContent::Kind::prompt;
            c.symbol = "lock.shield";
            c.title = "Enable Accessibility";
            c.detail = "Kestro needs Accessibility access to read and replace selected text.";
            c.buttons.push_back(pill("Open Settings", "", true, PanelIntent::grantPermission));
            c.buttons.push_back(pill("Close", "", false, PanelIntent::cancel));
            break;
    }
    return c;
}

PanelPoint panelOrigin(PanelPoint pointer, int height, const std::optional<PanelRect>& workArea) {
    PanelPoint p{pointer.x + 12, pointer.y + 12};
    // Without a known work area the offset position is used unclamped.
    if (!workArea) return p;
    const PanelRect& v = *workArea;
    // On a 1920x1080 area at 0,0 with a panel height of 200, a pointer at 1900,1000 gives
    // 1912,1012. The limits are 1920-320-8 = 1592 and 1080-200-8 = 872, so the panel goes to
    // 1592,872. The right and bottom limits are applied last and win over the left and top ones
    // when both can't hold.
    p.x = std::min(std::max(p.x, v.x + 8), v.x + v.width - kPanelWidth - 8);
    p.y = std::min(std::max(p.y, v.y + 8), v.y + v.height - height - 8);
    return p;
}

}  // namespace kestro::overlay
