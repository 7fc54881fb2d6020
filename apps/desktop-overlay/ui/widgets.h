// Small building blocks shared by the overlay's windows.
#pragma once

#include <gtkmm.h>

#include <string>

namespace kestro::overlay {

// A left-aligned label; a wrapping one asks for little width, so a window of fixed
// width keeps it and the text wraps to it.
inline Gtk::Label& makeLabel(const std::string& text, const char* cssClass = nullptr, bool wrap = true,
                             int maxChars = 56) {
    auto* widget = Gtk::make_managed<Gtk::Label>(text);
    widget->set_xalign(0);
    widget->set_line_wrap(wrap);
    if (wrap) widget->set_width_chars(1);
    widget->set_max_width_chars(maxChars);
    if (cssClass) widget->get_style_context()->add_class(cssClass);
    return *widget;
}

// Styles for the whole screen, above the theme.
inline void installCss(const Glib::RefPtr<Gdk::Screen>& screen, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace kestro::overlay
