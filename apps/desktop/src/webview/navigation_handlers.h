#pragma once
// The navigation and new-window handlers of the main webview and of checkout
// popups, on top of the decisions of navigation.h.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../navigation.h"
#include "../shell_state.h"
#include "window.h"

namespace kestro::desktop::webview {

class NavigationHandlers {
  public:
    NavigationHandlers(NavigationPolicy policy, ShellState& state, WindowRegistry& windows, UrlOpener opener,
                       std::function<void()> closeInlineCheckout);
    ~NavigationHandlers();
    NavigationHandlers(const NavigationHandlers&) = delete;
    NavigationHandlers& operator=(const NavigationHandlers&) = delete;

    // Installs the main webview's navigation and new-window handlers, and ends the
    // checkout when the user takes the window back from a foreign page.
    void install(AppWindow& main);

    // Gives another view (the inline checkout's) the main webview's new-window handler.
    void attachNewWindowHandler(WebKitWebView* view);
    // Ends the checkout and routes the app's window to `route`.
    void returnToApp(const std::string& route);
    // Best effort: only what `open_external` accepts, rebuilt the same way, and no more
    // often than the rate limit lets pages; a failure is dropped.
    void openExternally(const std::string& uri);

    // Labels of the open checkout popups, oldest first.
    std::vector<std::string> popupLabels() const;
    // The view of an open popup, or null.
    WebKitWebView* popupView(const std::string& label) const;

  private:
    struct Popup {
        NavigationHandlers* owner;
        std::string label;
        GtkWindow* window;
        WebKitWebView* view;
    };
    static gboolean onMainDecide(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                 gpointer self);
    static gboolean onPopupDecide(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                  gpointer popup);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    void endCheckout();
    void openPopup(WebKitWebContext* context, const std::string& uri);
    void closePopup(const std::string& label);

    NavigationPolicy policy_;
    ShellState& state_;
    WindowRegistry& windows_;
    UrlOpener opener_;
    std::function<void()> closeInlineCheckout_;
    OpenRateLimit externalOpens_;
    std::map<std::string, Popup*> popups_;
    std::vector<std::string> order_;
};

// Opens a URL with the user's default handler through GIO (never a shell).
native::Result<bool> openWithDefaultHandler(const std::string& url);

}  // namespace kestro::desktop::webview
