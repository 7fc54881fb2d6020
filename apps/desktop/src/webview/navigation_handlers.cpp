/*
 * Applies the navigation policy to the main view and the checkout popups: a navigation goes ahead,
 * moves to the system browser, or is turned into a route inside the app. Requests for a new window
 * end in a popup owned here, in the browser or in nothing. The shared checkoutActive flag is
 * passed to the policy for the main view and for new windows, and endCheckout() clears it. Each
 * Popup record is reachable through popups_ and order_, and closing its window by whatever means
 * runs the destroy handler, which removes both entries and frees the record.
 */
#include "navigation_handlers.h"

#include <algorithm>

#include "../external_url.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::desktop::webview {

namespace {

// The text belongs to the request inside `decision` and is not a copy, so use it only while the
// decision is alive. Null when there is no request.
const char* navigationUri(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request ? webkit_uri_request_get_uri(request) : nullptr;
}

}  // namespace

// Success carries just `true`; a failure carries GLib's message, or a fixed text if GLib gave
// none.
native::Result<bool> openWithDefaultHandler(const std::string& url) {
    native::GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, native::outPtr(error))) {
        return native::Error{error ? error->message : "unknown cause"};
    }
    return true;
}

NavigationHandlers::NavigationHandlers(NavigationPolicy policy, ShellState& state, WindowRegistry& windows,
                                       UrlOpener opener, std::function<void()> closeInlineCheckout)
    : policy_(std::move(policy)),
      state_(state),
      windows_(windows),
      opener_(std::move(opener)),
      closeInlineCheckout_(std::move(closeInlineCheckout)) {}

NavigationHandlers::~NavigationHandlers() {
    for (auto& [label, popup] : popups_) {
        // The handlers must go first: the window's destroy handler would erase from popups_ during
        // this loop and free the record that is deleted below.
        g_signal_handlers_disconnect_by_data(popup->view, popup);
        g_signal_handlers_disconnect_by_data(popup->window, popup);
        gtk_widget_destroy(GTK_WIDGET(popup->window));
        delete popup;
    }
}

void NavigationHandlers::install(AppWindow& main) {
    WebKitSettings* settings = webkit_web_view_get_settings(main.view());
    // window.open during a checkout may come after an await; the create handler decides.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    g_signal_connect(main.view(), "decide-policy", G_CALLBACK(onMainDecide), this);
    g_signal_connect(main.view(), "create", G_CALLBACK(onCreate), this);
    // The app comes back as a fresh page: the checkout it was running is over.
    main.onReturnToApp([this] { endCheckout(); });
}

void NavigationHandlers::attachNewWindowHandler(WebKitWebView* view) {
    g_signal_connect(view, "create", G_CALLBACK(onCreate), this);
}

// In the order of opening, since each new label is appended to order_.
std::vector<std::string> NavigationHandlers::popupLabels() const { return order_; }

WebKitWebView* NavigationHandlers::popupView(const std::string& label) const {
    auto it = popups_.find(label);
    return it == popups_.end() ? nullptr : it->second->view;
}

void NavigationHandlers::openExternally(const std::string& uri) {
    auto rebuilt = rebuildExternalUrl(uri);
    // A URL that cannot be rebuilt is dropped before externalOpens_ is asked, so it has no effect
    // on later opens. The opener gets the rebuilt form, not the page's own text.
    if (!rebuilt || !externalOpens_.allow()) return;
    (void)opener_(rebuilt.value());
}

void NavigationHandlers::endCheckout() {
    // The flag falls before the inline views close, so a policy question asked during the closing
    // already sees no checkout.
    state_.checkoutActive.store(false);
    if (closeInlineCheckout_) closeInlineCheckout_();
}

void NavigationHandlers::returnToApp(const std::string& route) {
    // The checkout ends before the windows hear of the route, so a navigation they start in
    // response is judged without it.
    endCheckout();
    windows_.emitToAll("desktop-navigate", route);
}

gboolean NavigationHandlers::onMainDecide(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
    // Other decision types keep WebKit's default handling; a request for a new window then arrives
    // at onCreate.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* h = static_cast<NavigationHandlers*>(self);
    const char* uri = navigationUri(decision);
    if (!uri) return FALSE;
    auto d = h->policy_.mainNavigation(uri, h->state_.checkoutActive.load());
    switch (d.action) {
        case NavigationPolicy::Action::allow:
            return FALSE;  // WebKit's default: go ahead
        case NavigationPolicy::Action::returnRoute:
            // The address only stands for a route of the app: it is not loaded, and the route goes
            // out as an event instead.
            webkit_policy_decision_ignore(decision);
            h->returnToApp(d.route);
            return TRUE;
        case NavigationPolicy::Action::openExternally:
            webkit_policy_decision_ignore(decision);
            h->openExternally(uri);
            return TRUE;
    }
    return FALSE;
}

GtkWidget* NavigationHandlers::onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    auto* h = static_cast<NavigationHandlers*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // A request without an address becomes an empty string, which then goes through the same
    // tests.
    const std::string uri =
        request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    // The page that asked gets no window back, whatever opens: a popup has no opener
    // through which it could reach or send away the app's window.
    if (h->policy_.opensCheckoutPopup(uri, h->state_.checkoutActive.load())) {
        // This path returns before the user gesture test below, so a checkout popup can also open
        // from script that runs after an await.
        h->openPopup(webkit_web_view_get_context(view), uri);
        return nullptr;
    }
    // The system browser opens for a page only in answer to the user.
    if (webkit_navigation_action_is_user_gesture(action)) h->openExternally(uri);
    return nullptr;
}

void NavigationHandlers::openPopup(WebKitWebContext* context, const std::string& uri) {
    // fetch_add answers the value before the increment, so the first popup is "checkout-popup-0"
    // and the next "checkout-popup-1", even if the first has closed by then.
    const unsigned n = state_.popupCounter.fetch_add(1);
    auto* popup = new Popup{this, "checkout-popup-" + std::to_string(n), nullptr, nullptr};
    // Not related to the app's view: a related view would share its content manager,
    // and so the command bridge, and would keep the page's opener. Same context, so
    // the payment pages keep their cookies.
    native::GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    popup->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                               "user-content-manager", manager.get(), nullptr));
    popup->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(popup->window, "Kestro Checkout");
    gtk_window_set_default_size(popup->window, 520, 720);
    gtk_container_add(GTK_CONTAINER(popup->window), GTK_WIDGET(popup->view));
    g_signal_connect(popup->view, "decide-policy", G_CALLBACK(onPopupDecide), popup);
    // When the page closes itself, closePopup destroys the window, and the destroy handler below
    // does the cleaning up.
    g_signal_connect(popup->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         auto* p = static_cast<Popup*>(data);
                         p->owner->closePopup(p->label);
                     }),
                     popup);
    // Runs for each way the window can go, the user's close button included. The owner is read
    // first and the record deleted last, because both erasures still need its label.
    g_signal_connect(popup->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* p = static_cast<Popup*>(data);
                         NavigationHandlers* owner = p->owner;
                         owner->popups_.erase(p->label);
                         std::erase(owner->order_, p->label);
                         delete p;
                     }),
                     popup);
    // Registered before the load starts, so the popup can be found by its label from its first
    // navigation on.
    popups_[popup->label] = popup;
    order_.push_back(popup->label);
    webkit_web_view_load_uri(popup->view, uri.c_str());
    gtk_widget_show_all(GTK_WIDGET(popup->window));
}

void NavigationHandlers::closePopup(const std::string& label) {
    // Found again by its label: nothing happens when it is already gone.
    auto it = popups_.find(label);
    // `label` may refer to the string inside the Popup that this call frees through the destroy
    // handler, so neither it nor `it` may be used afterwards.
    if (it != popups_.end()) gtk_widget_destroy(GTK_WIDGET(it->second->window));
}

gboolean NavigationHandlers::onPopupDecide(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* popup = static_cast<Popup*>(data);
    NavigationHandlers* h = popup->owner;
    const char* uri = navigationUri(decision);
    if (!uri) return FALSE;
    // Unlike the main view's question, this one does not include the checkout flag: the policy
    // gets the address alone.
    auto d = h->policy_.popupNavigation(uri);
    switch (d.action) {
        case NavigationPolicy::Action::allow:
            return FALSE;
        case NavigationPolicy::Action::openExternally:
            webkit_policy_decision_ignore(decision);
            h->openExternally(uri);
            return TRUE;
        case NavigationPolicy::Action::returnRoute: {
            webkit_policy_decision_ignore(decision);
            // The app is sent to its route at once; only the closing of the popup waits.
            h->returnToApp(d.route);
            // The popup's view is still inside its own signal, so its window is destroyed from the
            // main loop. The job carries the label and not the Popup pointer, because the user may
            // close the window first and the record would then be gone.
            auto* pending = new std::pair<NavigationHandlers*, std::string>(h, popup->label);
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                +[](gpointer p) -> gboolean {
                    auto* job = static_cast<std::pair<NavigationHandlers*, std::string>*>(p);
                    job->first->closePopup(job->second);
                    return G_SOURCE_REMOVE;
                },
                pending,
                +[](gpointer p) { delete static_cast<std::pair<NavigationHandlers*, std::string>*>(p); });
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace kestro::desktop::webview
