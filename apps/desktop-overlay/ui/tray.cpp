#include "tray.h"

#include <libayatana-appindicator/app-indicator.h>

namespace kestro::overlay {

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
            widget = std::make_unique<Gtk::MenuItem>(item.label);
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
