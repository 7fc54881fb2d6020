/*
 * Maps actions to their numbers and display texts, and phases to short descriptions. The numbers 1
 * to 5 tie it together: they are checked on the way in and then serve as positions in one table of
 * texts.
 */
#include "overlay_action.h"

namespace kestro::overlay {

std::optional<OverlayAction> overlayActionFromRaw(int raw) {
    // The check must precede the cast, because the value later indexes the text table without
    // another check.
    if (raw < 1 || raw > 5) return std::nullopt;
    return static_cast<OverlayAction>(raw);
}

int rawValue(OverlayAction action) { return static_cast<int>(action); }

namespace {

struct ActionInfo {
    std::string_view title;
    std::string_view symbol;
    std::string_view verb;
};

const ActionInfo& info(OverlayAction action) {
    // Rows must stay in raw-value order: grammar is 4 and reads row 3. A new action needs its row
    // here and a wider range in overlayActionFromRaw.
    static constexpr ActionInfo table[] = {
        {"Translate", "globe", "Translating"},
        {"Translate (read)", "character.book.closed", "Translating"},
        {"Paraphrase", "wand.and.stars", "Paraphrasing"},
        {"Fix grammar", "checkmark.seal", "Checking grammar"},
        {"Save to vocab", "star", "Saving"},
    };
    return table[rawValue(action) - 1];
}

}  // namespace

std::string_view actionTitle(OverlayAction action) { return info(action).title; }
std::string_view actionSymbol(OverlayAction action) { return info(action).symbol; }
std::string_view actionVerb(OverlayAction action) { return info(action).verb; }

bool replacesSelection(OverlayAction action) {
    return action == OverlayAction::translate || action == OverlayAction::paraphrase ||
           action == OverlayAction::grammar;
}

std::string describe(const Phase& phase) {
    switch (phase.kind) {
        case Phase::Kind::menu:
            return "menu";
        case Phase::Kind::loading:
            // The action appears as its number, so loading a paraphrase gives "loading(3)".
            return "loading(" + std::to_string(rawValue(phase.action)) + ")";
        case Phase::Kind::result:
            return "result(" + std::to_string(rawValue(phase.action)) + ", " + phase.text + ")";
        case Phase::Kind::error:
            return "error(" + phase.text + ")";
        case Phase::Kind::saved:
            return "saved";
        case Phase::Kind::signedOut:
            return "signedOut";
        case Phase::Kind::needsPermission:
            return "needsPermission";
    }
    return "?";
}

}  // namespace kestro::overlay
