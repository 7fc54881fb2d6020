/*
 * Puts an application indicator in the tray and fills its menu from a list of item descriptions.
 * The constructor ties one GTK menu to the indicator for good, and show() swaps only the items
 * inside it. For each item show() builds a widget, turns its shortcut text into a GTK accelerator
 * and connects activation to the callback given at construction.
 */
#include "tray.h"

#include <libayatana-appindicator/app-indicator.h>

namespace kestro::overlay {
namespace {

// The tray host reads an item's icon from GtkImageMenuItem only; the newer way (an
// image packed in a box) is invisible to it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
std::unique_ptr<Gtk::MenuItem> makeItem(const MenuItem& item) {
    // An item without an icon needs no image support, so it gets the plain widget.
    if (item.icon.empty()) return std::make_unique<Gtk::MenuItem>(item.label);
    auto widget = std::make_unique<Gtk::ImageMenuItem>(item.label);
    widget->set_image(*Gtk::make_managed<Gtk::Image>(item.icon, Gtk::ICON_SIZE_MENU));
    // GTK's settings can otherwise hide images in menus.
    widget->set_always_show_image(true);
    return widget;
}
G_GNUC_END_IGNORE_DEPRECATIONS

// "Ctrl+Q" or "Ctrl+," as GTK reads accelerators ("<Control>q", "<Control>comma").
std::string gtkAccelerator(const std::string& shortcut) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        // The search starts one past the beginning of the part, so a "+" in first position counts
        // as the key itself: "Ctrl++" splits into "Ctrl" and "+".
        const std::size_t plus = shortcut.find('+', start + 1);
        const std::string part =
            shortcut.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // No further "+" means this part is the key, and whatever came before it was modifiers.
        // Comma and period need their GDK names.
        if (plus == std::string::npos) {
            if (part == ",") return out + "comma";
            if (part == ".") return out + "period";
            std::string key = part;
            for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
            return out + key;
        }
        if (part == "Ctrl")
            out += "<Control>";
        else if (part == "Shift")
            out += "<Shift>";
        else if (part == "Alt")
            out += "<Alt>";
        else if (part == "Super")
            out += "<Super>";
        else
            return {};
        // Reached only after a known modifier. An unknown one has already returned an empty
        // string, which parses to no key, so show() adds no accelerator.
        start = plus + 1;
    }
}

}  // namespace

Tray::Tray(std::function<void(MenuAction)> onAction) : onAction_(std::move(onAction)) {
    // Exported as /org/ayatana/NotificationItem/kestro_overlay.
    indicator_.reset(app_indicator_new("kestro-overlay", "accessories-dictionary",
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    app_indicator_set_title(indicator_.get(), "Kestro Overlay");
    menu_.set_accel_group(accelerators_);
    // The menu stays the same object for the life of the indicator, which is why show() changes
    // items and never the menu.
    app_indicator_set_menu(indicator_.get(), menu_.gobj());
    // A new indicator is passive, which hides it, until this call.
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

// Members go in reverse order of declaration: the indicator first, then the items, then the menu
// it was showing.
Tray::~Tray() = default;

void Tray::show(const std::vector<MenuItem>& items) {
    // items_ owns the widgets, so they are taken out of the menu before clear() deletes them.
    for (auto& item : items_) menu_.remove(*item);
    items_.clear();
    for (const MenuItem& item : items) {
        std::unique_ptr<Gtk::MenuItem> widget;
        if (item.separator()) {
            widget = std::make_unique<Gtk::SeparatorMenuItem>();
        } else {
            widget = makeItem(item);
            widget->set_sensitive(item.enabled);
            // Shown beside the label, and exported to the tray host as the item's shortcut.
            guint key = 0;
            GdkModifierType mods{};
            if (!item.shortcut.empty())
                gtk_accelerator_parse(gtkAccelerator(item.shortcut).c_str(), &key, &mods);
            // Zero means there was no shortcut or it could not be parsed; the item then works
            // without one.
            if (key != 0) {
                widget->add_accelerator("activate", accelerators_, key, static_cast<Gdk::ModifierType>(mods),
                                        Gtk::ACCEL_VISIBLE);
            }
            if (item.action != MenuAction::none) {
                // Copied because item refers to the caller's list, which may be gone when the user
                // clicks.
                const MenuAction action = item.action;
                widget->signal_activate().connect([this, action] { onAction_(action); });
            }
        }
        widget->show();
        // Appended before the move below, which leaves widget null.
        menu_.append(*widget);
        items_.push_back(std::move(widget));
    }
}

}  // namespace kestro::overlay
