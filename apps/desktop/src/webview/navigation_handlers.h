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

    // Installs the main webview's navigation and new-window handlers.
    void install(AppWindow& main);

    // Labels of the open checkout popups, oldest first.
    std::vector<std::string> popupLabels() const;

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
    void returnToApp(const std::string& route);
    // Best effort: only the schemes `open_external` accepts, a failure is dropped.
    void openExternally(const std::string& uri) const;
    GtkWidget* openPopup(WebKitWebView* opener);
    void closePopup(const std::string& label);

    NavigationPolicy policy_;
    ShellState& state_;
    WindowRegistry& windows_;
    UrlOpener opener_;
    std::function<void()> closeInlineCheckout_;
    std::map<std::string, Popup*> popups_;
    std::vector<std::string> order_;
};

// Opens a URL with the user's default handler through GIO (never a shell).
Result<bool> openWithDefaultHandler(const std::string& url);

}  // namespace kestro::desktop::webview
