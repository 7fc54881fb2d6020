/*
 * Lays extra WebKit views over the main window's page, keeps them by label in views_ and lets the
 * hooks decide where their navigations go. A view is built, placed and loaded in one call, can
 * then be moved by its label, and is destroyed when the inline views are closed. The hooks belong
 * in place before a view is created, because the new-window handler is attached only at that
 * moment. Work that cannot be done on the spot, such as leaving a checkout from within a view's
 * signal or emitting an event from another thread, is posted to the main loop as an idle job.
 */
#include "inline_checkout_views.h"

#include <cmath>
#include <string_view>

namespace kestro::desktop::webview {

namespace {

constexpr std::string_view kInlinePrefix = "checkout-inline-";

// Rounds to the nearest whole point, halves away from zero: 10.5 becomes 11 and -0.4 becomes 0.
int points(double value) {
    return static_cast<int>(std::lround(value));
}

void place(GtkWidget* widget, const checkout::InlineViewFrame& frame) {
    // Children of the page's overlay sit at their start margins, in the page's points.
    gtk_widget_set_margin_start(widget, std::max(0, points(frame.x)));
    // Margins cannot be negative, so a frame at y = -12.4 is placed at 0; its height is not
    // shortened to match.
    gtk_widget_set_margin_top(widget, std::max(0, points(frame.y)));
    // The lower bound of 1 also keeps a rounded -1 from reaching GTK, which reads it as "no size
    // requested". A width of 0.3 becomes 1.
    gtk_widget_set_size_request(widget, std::max(1, points(frame.width)), std::max(1, points(frame.height)));
    // Hiding keeps the widget and its entry in views_, so a later frame with `shown` set brings
    // the same page back.
    if (frame.shown) {
        gtk_widget_show(widget);
    } else {
        gtk_widget_hide(widget);
    }
}

}  // namespace

GtkInlineCheckoutViews::GtkInlineCheckoutViews(WindowRegistry& windows) : windows_(windows) {}

GtkInlineCheckoutViews::~GtkInlineCheckoutViews() {
    // The window, if still there, owns and destroys the widgets; only our handlers go.
    for (auto& [label, widget] : views_) g_signal_handlers_disconnect_by_data(widget, this);
}

bool GtkInlineCheckoutViews::hasMainWindow() const {
    const AppWindow* main = windows_.find("main");
    return main && main->pageOverlay();
}

WebKitWebView* GtkInlineCheckoutViews::view(const std::string& label) const {
    auto it = views_.find(label);
    return it == views_.end() ? nullptr : WEBKIT_WEB_VIEW(it->second);
}

void GtkInlineCheckoutViews::closeInlineViews() {
    // The iterator advances through the result of erase, or by hand for an entry that is kept.
    for (auto it = views_.begin(); it != views_.end();) {
        if (std::string_view(it->first).starts_with(kInlinePrefix)) {
            GtkWidget* widget = it->second;
            // Disconnect and forget the widget before destroying it, so that neither onDecide nor
            // views_ can meet it during its destruction.
            g_signal_handlers_disconnect_by_data(widget, this);
            it = views_.erase(it);
            gtk_widget_destroy(widget);
        } else {
            ++it;
        }
    }
}

// Answers the reason for a failure, or nullopt when the view was created and its page load
// started.
std::optional<std::string> GtkInlineCheckoutViews::createInlineView(const checkout::InlineViewSpec& spec) {
    AppWindow* main = windows_.find("main");
    if (!main || !main->pageOverlay()) return std::string("the main window has no page area");
    // Same website data as the app; a plain content manager, so no command bridge.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(main->view()), nullptr));
    if (!view) return std::string("WebKit did not create a view");
    // Scales the colour channels from 0-255 to the 0.0-1.0 that GDK expects, so 51 becomes 0.2;
    // the last value makes the colour opaque.
    GdkRGBA colour{spec.background.r / 255.0, spec.background.g / 255.0, spec.background.b / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &colour);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     webkit_settings_get_hardware_acceleration_policy(
                                                         webkit_web_view_get_settings(main->view())));
    GtkWidget* widget = GTK_WIDGET(view);
    gtk_widget_set_name(widget, spec.label.c_str());
    // Under the default fill alignment the overlay would stretch the view over the whole page;
    // with start alignment the margins and the size request set by place() count.
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_widget_set_valign(widget, GTK_ALIGN_START);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecide), this);
    if (hooks_.attachNewWindowHandler) hooks_.attachNewWindowHandler(view);
    gtk_overlay_add_overlay(main->pageOverlay(), widget);
    views_[spec.label] = widget;
    // This also shows or hides the widget for the first time, as the frame says.
    place(widget, spec.frame);
    webkit_web_view_load_uri(view, spec.pageUrl.c_str());
    return std::nullopt;
}

void GtkInlineCheckoutViews::placeInlineView(std::string_view label, const checkout::InlineViewFrame& frame) {
    // A label without a view is ignored. The key is copied because the map looks up by
    // std::string.
    auto it = views_.find(std::string(label));
    if (it != views_.end()) place(it->second, frame);
}

gboolean GtkInlineCheckoutViews::onDecide(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
    // FALSE leaves the decision to WebKit's default handling; only navigation actions are judged
    // here.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* views = static_cast<GtkInlineCheckoutViews*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !views->hooks_.decide) return FALSE;
    using Action = checkout::InlineNavigation::Action;
    const auto next = views->hooks_.decide(uri);
    switch (next.action) {
        case Action::allow:
            return FALSE;
        case Action::deny:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case Action::openExternally:
            webkit_policy_decision_ignore(decision);
            if (views->hooks_.openExternally) views->hooks_.openExternally(uri);
            return TRUE;
        case Action::returnRoute: {
            // Stop the navigation now, so the return address is not loaded in the view, and tell
            // the shell from the main loop once this signal is over.
            webkit_policy_decision_ignore(decision);
            // The view that asks cannot be destroyed inside its own signal.
            auto* job = new std::pair<GtkInlineCheckoutViews*, std::string>(views, next.route);
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                +[](gpointer data) -> gboolean {
                    auto* j = static_cast<std::pair<GtkInlineCheckoutViews*, std::string>*>(data);
                    if (j->first->hooks_.returnTo) j->first->hooks_.returnTo(j->second);
                    return G_SOURCE_REMOVE;
                },
                job, +[](gpointer data) { delete static_cast<std::pair<GtkInlineCheckoutViews*, std::string>*>(data); });
            return TRUE;
        }
    }
    return FALSE;
}

void MainWindowCheckoutSink::emitCheckoutEvent(checkout::DesktopCheckoutEventPayload payload) {
    // `windows` points into the sink itself, so it is valid only as long as `keep` holds the sink.
    struct Job {
        std::atomic<WindowRegistry*>* windows;
        std::shared_ptr<MainWindowCheckoutSink> keep;
        // The payload reaches this type by way of its JSON text, written out and parsed again.
        nlohmann::json event;
    };
    // The bridge holds this sink by shared pointer; the job keeps it alive until it runs.
    auto* job = new Job{&windows_, shared_from_this(),
                        nlohmann::json::parse(payload.toJson().dump())};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            // The registry pointer is read when the job runs, not when it is posted, so a detach()
            // in between drops the event.
            if (WindowRegistry* windows = j->windows->load()) windows->emitTo("main", "desktop-checkout-event", j->event);
            return G_SOURCE_REMOVE;
        },
        job, +[](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace kestro::desktop::webview
