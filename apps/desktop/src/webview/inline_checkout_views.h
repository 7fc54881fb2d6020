#pragma once
// The inline checkout's child views: WebKit views laid over the main window's page at
// the rectangle the front end asks for, each loading the loopback bridge's page. A
// view's own navigations follow the inline checkout rules; its new windows go to the
// main window's handler. The views have no command bridge: the page they show, and
// the provider's form it frames, can reach nothing of the shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../inline_checkout_controller.h"
#include "window.h"

namespace kestro::desktop::webview {

class GtkInlineCheckoutViews : public checkout::InlineCheckoutViews {
  public:
    struct Hooks {
        // Where a top-level (or framed) navigation of a view goes.
        std::function<checkout::InlineNavigation(const std::string& uri)> decide;
        // The provider's return address met inside a view: end the checkout, go to `route`.
        std::function<void(const std::string& route)> returnTo;
        // Opens a URL in the system browser (best effort).
        std::function<void(const std::string& uri)> openExternally;
        // Gives a view the main window's new-window handler.
        std::function<void(WebKitWebView*)> attachNewWindowHandler;
    };

    explicit GtkInlineCheckoutViews(WindowRegistry& windows);
    ~GtkInlineCheckoutViews() override;
    GtkInlineCheckoutViews(const GtkInlineCheckoutViews&) = delete;
    GtkInlineCheckoutViews& operator=(const GtkInlineCheckoutViews&) = delete;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void closeInlineViews() override;
    bool hasMainWindow() const override;
    std::optional<std::string> createInlineView(const checkout::InlineViewSpec& spec) override;
    void placeInlineView(std::string_view label, const checkout::InlineViewFrame& frame) override;

    // The view with this label, or null (tests).
    WebKitWebView* view(const std::string& label) const;

  private:
    static gboolean onDecide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer self);

    WindowRegistry& windows_;
    Hooks hooks_;
    std::map<std::string, GtkWidget*> views_;
};

// Hands each event the bridge accepts (on a connection thread) to the window thread,
// which emits it to the main window as "desktop-checkout-event".
class MainWindowCheckoutSink : public checkout::CheckoutEventSink,
                               public std::enable_shared_from_this<MainWindowCheckoutSink> {
  public:
    explicit MainWindowCheckoutSink(WindowRegistry& windows) : windows_(&windows) {}
    void emitCheckoutEvent(checkout::DesktopCheckoutEventPayload payload) override;
    // The windows are going: later events are dropped. Window thread only.
    void detach() { windows_.store(nullptr); }

  private:
    std::atomic<WindowRegistry*> windows_;
};

}  // namespace kestro::desktop::webview
