#include "xkb_input_source.h"

#include "kestro/native/keyboard_language.h"

namespace kestro::overlay {

std::optional<InputSource> currentXkbInputSource() {
    const auto active = native::currentX11Layout();
    if (!active) return std::nullopt;
    InputSource source{active->layout, {}};
    if (!active->variant.empty()) source.id += "(" + active->variant + ")";
    // The system's layout registry knows the language of layouts the overlay's own
    // table does not list.
    if (auto language = native::LayoutLanguages::system().languageOf(active->layout, active->variant)) {
        source.languages.push_back(*language);
    }
    return source;
}

}  // namespace kestro::overlay
