// The floating panel: a small undecorated utility window that never takes the focus
// (the program in front keeps its focus and its selection), kept above other
// windows, drawn from the core's description of the card.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/action_menu.h"
#include "core/desktop.h"
#include "core/overlay_controller.h"

namespace kestro::overlay {

class OverlayPanel final : public PanelView {
  public:
    OverlayPanel();
    ~OverlayPanel() override;

    // The intents the buttons call (the controller's view model).
    void setViewModel(const OverlayViewModel* viewModel) { viewModel_ = viewModel; }

    void show(const PanelState& state, bool reposition) override;
    void hide() override;
    bool visible() const override;

  private:
    void build(const PanelContent& content);
    Gtk::Widget& manage(Gtk::Widget* widget);
    Gtk::Widget* icon(const std::string& symbol, int size);
    Gtk::Button* button(const PanelButton& spec);
    void trigger(const PanelButton& spec);

    const OverlayViewModel* viewModel_ = nullptr;
    // With KESTRO_OVERLAY_TRACE set, the first draw after each show is written to
    // stderr with the phase and a monotonic time stamp (tests and the benchmark).
    const bool trace_;
    std::string pendingTrace_;
    std::unique_ptr<Gtk::Window> window_;
    Gtk::Box* content_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> css_;
};

// The icon-theme name of a symbol the core names.
std::string iconNameForSymbol(const std::string& symbol);

}  // namespace kestro::overlay
