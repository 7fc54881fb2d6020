// The keyboard input source in use, for the translate call's language hint.
#pragma once

#include <optional>

#include "core/kestro_service.h"

namespace kestro::overlay {

// In a GNOME session whose input-source settings list sources, GNOME's current
// source: an XKB layout ("ru", "ru(phonetic)") or an IBus engine ("libpinyin"), with
// its language when known. Otherwise the active XKB group's layout, with its variant
// in parentheses ("ru", "us(intl)"). Nothing without either. Safe from any thread:
// XKB is read over a display connection of its own.
std::optional<InputSource> currentKeyboardInputSource();

}  // namespace kestro::overlay
