#include "xkb_input_source.h"

#include "kestro/native/platform/gnome/input_sources.h"
#include "kestro/native/platform/x11/keyboard_layout.h"

namespace kestro::overlay {
namespace {

std::string layoutId(const native::ActiveLayout& layout) {
    return layout.variant.empty() ? layout.layout : layout.layout + "(" + layout.variant + ")";
}

}  // namespace

std::optional<InputSource> currentKeyboardInputSource() {
    if (auto gnome = native::currentGnomeInputSource()) {
        // XKB sources keep the overlay's layout naming; input methods go by engine name.
        const auto layout = native::layoutOfInputSource(gnome->source);
        InputSource source{layout ? layoutId(*layout) : gnome->source.id, {}};
        if (gnome->language) source.languages.push_back(*gnome->language);
        return source;
    }
    const auto active = native::currentX11Layout();
    if (!active) return std::nullopt;
    InputSource source{layoutId(*active), {}};
    // The system's layout registry knows the language of layouts the overlay's own
    // table does not list.
    if (auto language = native::LayoutLanguages::system().languageOf(active->layout, active->variant)) {
        source.languages.push_back(*language);
    }
    return source;
}

}  // namespace kestro::overlay
