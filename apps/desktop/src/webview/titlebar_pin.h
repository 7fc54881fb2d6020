#pragma once
#include <gtk/gtk.h>

namespace kestro::desktop::webview {

// Keeps the window buttons where the front end's top bar expects them. Windows on
// Linux keep their normal decorations, so there is nothing to pin and this does nothing.
inline void installTitlebarPin(GtkWindow*) {}

}  // namespace kestro::desktop::webview
