// XKB's active group and the layout names of the keyboard rules on an X display.
#pragma once

#include <memory>
#include <optional>

#include "kestro/native/keyboard_language.h"

namespace kestro::native {

// The active layout of the X display named by DISPLAY, read once over a connection
// of its own (so safe from any thread); none without a display or layout names.
std::optional<ActiveLayout> currentX11Layout();

// A watch on the display named by DISPLAY that reports every group or layout change;
// null without an X display.
std::unique_ptr<KeyboardLanguageWatch> openX11KeyboardLanguageWatch();

}  // namespace kestro::native
