#include "overlay_action.h"

namespace kestro::overlay {

std::optional<OverlayAction> overlayActionFromRaw(int raw) {
    if (raw < 1 || raw > 5) return std::nullopt;
    return static_cast<OverlayAction>(raw);
}

int rawValue(OverlayAction action) { return static_cast<int>(action); }

std::string_view actionTitle(OverlayAction action) {
    switch (action) {
        case OverlayAction::translate:
            return "Translate";
        case OverlayAction::translateRead:
            return "Translate (read)";
        case OverlayAction::paraphrase:
            return "Paraphrase";
        case OverlayAction::grammar:
            return "Fix grammar";
        case OverlayAction::save:
            return "Save to vocab";
    }
    return "";
}

std::string_view actionSymbol(OverlayAction action) {
    switch (action) {
        case OverlayAction::translate:
            return "globe";
        case OverlayAction::translateRead:
            return "character.book.closed";
        case OverlayAction::paraphrase:
            return "wand.and.stars";
        case OverlayAction::grammar:
            return "checkmark.seal";
        case OverlayAction::save:
            return "star";
    }
    return "";
}

std::string_view actionVerb(OverlayAction action) {
    switch (action) {
        case OverlayAction::translate:
        case OverlayAction::translateRead:
            return "Translating";
        case OverlayAction::paraphrase:
            return "Paraphrasing";
        case OverlayAction::grammar:
            return "Checking grammar";
        case OverlayAction::save:
            return "Saving";
    }
    return "";
}

bool replacesSelection(OverlayAction action) {
    return action == OverlayAction::translate || action == OverlayAction::paraphrase ||
           action == OverlayAction::grammar;
}

std::string describe(const Phase& phase) {
    switch (phase.kind) {
        case Phase::Kind::menu:
            return "menu";
        case Phase::Kind::loading:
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
