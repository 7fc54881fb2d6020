/*
 * Shows the first-run window and keeps its two steps in line with the outside world. The window is
 * built on the first show and afterwards only hidden, so the widget pointers kept in the members
 * stay usable. Each status check asks the hooks, feeds the answers to state_ and redraws from it;
 * checks come from show(), refresh(), the accessibility button and a one-second timer that runs
 * only while the window is visible. The widgets are therefore never the source of truth, and
 * draw() can be repeated freely.
 */
#include "onboarding_window.h"

#include "widgets.h"

namespace kestro::overlay {
namespace {

constexpr const char* kDoneIcon = "emblem-ok-symbolic";
constexpr const char* kOpenIcon = "radio-symbolic";

Gtk::Label& label(const std::string& text, const char* cssClass = nullptr) {
    return makeLabel(text, cssClass, true, 48);
}

}  // namespace

OnboardingWindow::OnboardingWindow(OnboardingHooks hooks)
    : hooks_(std::move(hooks)), trace_(g_getenv("KESTRO_OVERLAY_TRACE") != nullptr) {}

// Does nothing while the window is hidden, because show() checks the status itself before anything
// appears.
void OnboardingWindow::refresh() {
    if (visible()) syncStatus();
}

// The timer's callback holds a bare this, so it must not fire once the object is gone.
OnboardingWindow::~OnboardingWindow() { timer_.disconnect(); }

void OnboardingWindow::show() {
    if (!window_) build();
    // Checked before show_all(), so the window opens with current marks. show_all() passes over
    // the widgets marked no_show_all, which leaves their visibility to draw().
    syncStatus();
    window_->show_all();
    draw();
    window_->present();
}

void OnboardingWindow::build() {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_title("Kestro Overlay");
    window_->set_resizable(false);
    window_->set_position(Gtk::WIN_POS_CENTER);
    window_->set_default_size(420, -1);
    // Closing keeps the window for the next show; the ticking stops while it is hidden.
    window_->signal_delete_event().connect([this](GdkEventAny*) {
        window_->hide();
        // True marks the close event as handled, so GTK's default closing does not follow the
        // hide.
        return true;
    });
    window_->signal_show().connect([this] {
        // Guards against a second timer should the show signal arrive while one is already
        // running.
        if (!timer_.connected()) {
            timer_ = Glib::signal_timeout().connect_seconds(
                [this] {
                    syncStatus();
                    // True keeps the timeout repeating; false would end it after one tick.
                    return true;
                },
                1);
        }
    });
    // Bound to the signal instead of the Close button, so every way of hiding the window stops the
    // polling.
    window_->signal_hide().connect([this] { timer_.disconnect(); });

    installCss(window_->get_screen(),
               ".onboarding-title { font-size: 150%; font-weight: bold; }"
               ".onboarding-step { font-size: 115%; font-weight: bold; }"
               ".onboarding-done { color: #2e9b4f; }"
               ".onboarding-open { color: alpha(currentColor, 0.5); }");

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
    box->set_border_width(20);
    box->set_size_request(420, -1);
    box->pack_start(label(onboarding_text::title, "onboarding-title"), Gtk::PACK_SHRINK);
    box->pack_start(label(onboarding_text::intro), Gtk::PACK_SHRINK);

    accessibility_ = addStep(*box, onboarding_text::accessibilityTitle, onboarding_text::accessibilityDetail,
                             onboarding_text::accessibilityButton, [this] {
                                 // Recorded before the status check below, so that check and its
                                 // redraw already take the click into account.
                                 state_.openedSettings();
                                 if (hooks_.enableAccessibility) hooks_.enableAccessibility();
                                 syncStatus();
                             });
    restartCaption_ = &label(onboarding_text::restartCaption, "dim-label");
    // Otherwise show_all() would reveal the caption whatever state_ says.
    restartCaption_->set_no_show_all(true);
    box->pack_start(*restartCaption_, Gtk::PACK_SHRINK);

    signIn_ = addStep(*box, onboarding_text::signInTitle, onboarding_text::signInDetail,
                      onboarding_text::signInButton, [this] {
                          // No status check follows here: a finished sign-in is picked up by the
                          // next tick or by refresh().
                          if (hooks_.signIn) hooks_.signIn();
                      });
    auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    note->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-password-symbolic", Gtk::ICON_SIZE_MENU),
                     Gtk::PACK_SHRINK);
    note->pack_start(label(onboarding_text::keyringNote, "dim-label"), Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*note, Gtk::PACK_SHRINK);

    close_ = Gtk::make_managed<Gtk::Button>("Close");
    close_->set_halign(Gtk::ALIGN_END);
    close_->set_can_default(true);
    close_->signal_clicked().connect([this] { window_->hide(); });
    box->pack_end(*close_, Gtk::PACK_SHRINK);
    window_->add(*box);
    // Needs the can-default flag set above, and comes after the button has joined the window.
    window_->set_default(*close_);
}

// Builds one step and returns the two widgets that draw() changes later. The pointers do not own:
// the containers hold the widgets, so a Step is good only as long as window_ lives.
OnboardingWindow::Step OnboardingWindow::addStep(Gtk::Box& box, const char* title, const char* detail,
                                                 const char* button, std::function<void()> onClick) {
    Step step;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    step.mark = Gtk::make_managed<Gtk::Image>(kOpenIcon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    step.mark->set_valign(Gtk::ALIGN_START);
    row->pack_start(*step.mark, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    text->pack_start(label(title, "onboarding-step"), Gtk::PACK_SHRINK);
    text->pack_start(label(detail), Gtk::PACK_SHRINK);
    step.button = Gtk::make_managed<Gtk::Button>(button);
    step.button->set_halign(Gtk::ALIGN_START);
    // The button disappears once its step is done, and show_all() must not bring it back.
    step.button->set_no_show_all(true);
    step.button->signal_clicked().connect(std::move(onClick));
    text->pack_start(*step.button, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    box.pack_start(*row, Gtk::PACK_SHRINK);
    return step;
}

void OnboardingWindow::syncStatus() {
    // A hook that was not set counts as "not done".
    const bool trusted = hooks_.trusted && hooks_.trusted();
    const bool signedIn = hooks_.signedIn && hooks_.signedIn();
    // sync() has to stay on the left of the &&: it updates state_ even when nobody listens for the
    // change.
    if (state_.sync(trusted, signedIn) && hooks_.accessibilityChanged) hooks_.accessibilityChanged();
    draw();
}

void OnboardingWindow::draw() {
    if (!window_) return;
    const auto mark = [](Step& step, bool done) {
        step.mark->set_from_icon_name(done ? kDoneIcon : kOpenIcon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        auto style = step.mark->get_style_context();
        // Style classes add up, so the opposite one is removed first; a step can also go back from
        // done to open.
        style->remove_class(done ? "onboarding-open" : "onboarding-done");
        style->add_class(done ? "onboarding-done" : "onboarding-open");
        step.button->set_visible(!done);
    };
    mark(accessibility_, state_.hasAccessibility);
    mark(signIn_, state_.signedIn);
    restartCaption_->set_visible(state_.showsRestartCaption());
    close_->set_label(state_.closeLabel());
    if (trace_) {
        std::string shown = std::string("accessibility ") + (state_.hasAccessibility ? "done" : "open") +
                            ", sign-in " + (state_.signedIn ? "done" : "open") + ", button " +
                            state_.closeLabel();
        // The timer redraws every second, so the line is printed only when it differs from the
        // last one. traced_ starts empty, which makes the first draw print.
        if (shown != traced_) g_printerr("KestroOverlay: onboarding shows %s\n", shown.c_str());
        traced_ = std::move(shown);
    }
}

}  // namespace kestro::overlay
