#include "tray.h"

#include <libayatana-appindicator/app-indicator.h>

namespace kestro::overlay {
namespace {

// The tray host reads an item's icon from GtkImageMenuItem only; the newer way (an
// image packed in a box) is invisible to it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
std::unique_ptr<Gtk::MenuItem> makeItem(const MenuItem& item) {
    if (item.icon.empty()) return std::make_unique<Gtk::MenuItem>(item.label);
    auto widget = std::make_unique<Gtk::ImageMenuItem>(item.label);
    widget->set_image(*Gtk::make_managed<Gtk::Image>(item.icon, Gtk::ICON_SIZE_MENU));
    widget->set_always_show_image(true);
    return widget;
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

Tray::Tray(std::function<void(MenuAction)> onAction) : onAction_(std::move(onAction)) {
    // Exported as /org/ayatana/NotificationItem/kestro_overlay.
    indicator_.reset(app_indicator_new("kestro-overlay", "accessories-dictionary",
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    app_indicator_set_title(indicator_.get(), "Kestro Overlay");
    app_indicator_set_menu(indicator_.get(), menu_.gobj());
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() = default;

void Tray::show(const std::vector<MenuItem>& items) {
    for (auto& item : items_) menu_.remove(*item);
    items_.clear();
    for (const MenuItem& item : items) {
        std::unique_ptr<Gtk::MenuItem> widget;
        if (item.separator()) {
            widget = std::make_unique<Gtk::SeparatorMenuItem>();
        } else {
            widget = makeItem(item);
            widget->set_sensitive(item.enabled);
            if (item.action != MenuAction::none) {
                const MenuAction action = item.action;
                widget->signal_activate().connect([this, action] { onAction_(action); });
            }
        }
        widget->show();
        menu_.append(*widget);
        items_.push_back(std::move(widget));
    }
}

}  // namespace kestro::overlay
