// The keyboard-language watch of a desktop session.
#pragma once

#include <memory>

#include "kestro/native/keyboard_language.h"

namespace kestro::native {

// GNOME's input-source settings while they list sources, XKB otherwise. It announces
// a change of GNOME's current source, and XKB group changes while XKB gives the
// answer. Call on the thread whose GLib main context runs the callbacks. Null when
// neither an X display nor GNOME's settings exist.
std::unique_ptr<KeyboardLanguageWatch> openKeyboardLanguageWatch();

}  // namespace kestro::native
