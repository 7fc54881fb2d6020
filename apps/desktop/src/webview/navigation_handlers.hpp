#pragma once
// The navigation and new-window handlers of the main webview and of checkout
// popups, on top of the decisions of navigation.hpp.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../commands/external.hpp"
#include "../navigation.hpp"
#include "../shell_state.hpp"
#include "window.hpp"

namespace kestro::desktop::webview {

class NavigationHandlers {
  public:
    NavigationHandlers(NavigationPolicy policy, ShellState& state, WindowRegistry& windows,
                       commands::UrlOpener opener, std::function<void()> close_inline_checkout);
    ~NavigationHandlers();
    NavigationHandlers(const NavigationHandlers&) = delete;
    NavigationHandlers& operator=(const NavigationHandlers&) = delete;

    // Installs the main webview's navigation and new-window handlers.
    void install(AppWindow& main);

    // Labels of the open checkout popups, oldest first.
    std::vector<std::string> popup_labels() const;

  private:
    struct Popup {
        NavigationHandlers* owner;
        std::string label;
        GtkWindow* window;
        WebKitWebView* view;
    };
    static gboolean on_main_decide(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
    static gboolean on_popup_decide(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                    gpointer popup);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    void return_to_app(const std::string& route);
    GtkWidget* open_popup(WebKitWebView* opener);
    void close_popup(const std::string& label);

    NavigationPolicy policy_;
    ShellState& state_;
    WindowRegistry& windows_;
    commands::UrlOpener opener_;
    std::function<void()> close_inline_checkout_;
    std::map<std::string, Popup*> popups_;
    std::vector<std::string> order_;
};

// Opens a URL with the user's default handler through GIO (never a shell).
Result<bool> open_with_default_handler(const std::string& url);

}  // namespace kestro::desktop::webview
