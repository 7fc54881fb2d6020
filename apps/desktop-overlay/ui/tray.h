// The tray icon (Ayatana AppIndicator) and its menu. Without a tray host the
// indicator stays exported over D-Bus, so its menu is still reachable.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/menu_model.h"
#include "kestro/native/glib_ptr.h"

typedef struct _AppIndicator AppIndicator;

namespace kestro::overlay {

class Tray {
  public:
    explicit Tray(std::function<void(MenuAction)> onAction);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Replaces the menu's items in place.
    void show(const std::vector<MenuItem>& items);

  private:
    std::function<void(MenuAction)> onAction_;
    Glib::RefPtr<Gtk::AccelGroup> accelerators_ = Gtk::AccelGroup::create();
    Gtk::Menu menu_;
    std::vector<std::unique_ptr<Gtk::MenuItem>> items_;
    native::GObjectPtr<AppIndicator> indicator_;
};

}  // namespace kestro::overlay
