// The keyboard layout in use on the X display, for the translate call's language hint.
#pragma once

#include <optional>

#include "core/kestro_service.h"

namespace kestro::overlay {

// The active XKB group's layout, with its variant in parentheses ("ru",
// "us(intl)"); nothing without a display or layout names. Safe from any thread: it
// uses its own display connection.
std::optional<InputSource> currentXkbInputSource();

}  // namespace kestro::overlay
