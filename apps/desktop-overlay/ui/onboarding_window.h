// The first-run window: accessibility and sign-in, each ticked off within a second of
// the user completing it elsewhere (the accessibility bus turned on, the browser
// sign-in finished).
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "core/onboarding.h"

namespace kestro::overlay {

struct OnboardingHooks {
    std::function<bool()> trusted;
    std::function<bool()> signedIn;
    // "Open Settings": turns the accessibility bus on.
    std::function<void()> enableAccessibility;
    std::function<void()> signIn;
    // Accessibility changed while the window was open (the menu follows it).
    std::function<void()> accessibilityChanged;
};

class OnboardingWindow {
  public:
    explicit OnboardingWindow(OnboardingHooks hooks);
    ~OnboardingWindow();

    // Creates the window on first use, then brings it to the front.
    void show();
    bool visible() const { return window_ && window_->get_visible(); }
    // Something changed elsewhere (sign-in, accessibility): tick the steps now rather
    // than at the next poll.
    void refresh();

  private:
    struct Step {
        Gtk::Image* mark = nullptr;
        Gtk::Button* button = nullptr;
    };

    void build();
    Step addStep(Gtk::Box& box, const char* title, const char* detail, const char* button,
                 std::function<void()> onClick);
    void syncStatus();
    void draw();

    OnboardingHooks hooks_;
    OnboardingState state_;
    std::unique_ptr<Gtk::Window> window_;
    Step accessibility_;
    Step signIn_;
    Gtk::Label* restartCaption_ = nullptr;
    Gtk::Button* close_ = nullptr;
    sigc::connection timer_;
    // With KESTRO_OVERLAY_TRACE set, each change of what the window shows is written to
    // stderr (the display tests read it).
    bool trace_ = false;
    std::string traced_;
};

}  // namespace kestro::overlay
