// Opening, moving and closing the inline checkout view, without a window: the
// checks in the order the front end's messages expect, the session handed to
// the loopback bridge, and the calls the window layer carries out through
// `InlineCheckoutViews`. Runs on the window thread.
#pragma once

#include <kestro/native/result.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "checkout_bridge.h"
#include "inline_checkout.h"
#include "navigation.h"
#include "shell_state.h"

namespace kestro::desktop::checkout {

// What the child view is created with.
struct InlineViewSpec {
    std::string label;      // "checkout-inline-<n>"
    std::string pageUrl;    // the bridge page with the session's token
    Rgb background;         // fully opaque
    InlineViewFrame frame;  // created at this place and size; hidden unless `frame.shown`
};

// The window layer's side: child webviews of the main window.
class InlineCheckoutViews {
  public:
    virtual ~InlineCheckoutViews() = default;
    // Closes every child view whose label begins with "checkout-inline-",
    // ignoring failures.
    virtual void closeInlineViews() = 0;
    virtual bool hasMainWindow() const = 0;
    // The failure's cause, or nothing when the view is attached. The view loads
    // `spec.pageUrl`, takes its top-level navigations to `inlineCheckoutNavigation`
    // and its new windows to the checkout popup handler.
    virtual std::optional<std::string> createInlineView(const InlineViewSpec& spec) = 0;
    // Moves the view with this label and shows or hides it; failures and a
    // missing view are ignored.
    virtual void placeInlineView(std::string_view label, const InlineViewFrame& frame) = 0;
};

// Starts the loopback bridge, or answers the running one (its failure texts are
// those of `BridgeServer::start`). Tests pass a bridge of their own.
using BridgeStarter = std::function<native::Result<BridgeServer*>()>;

// The process's bridge, handed `sink` on every opening.
BridgeStarter processBridgeStarter(std::shared_ptr<CheckoutEventSink> sink);

class InlineCheckoutController {
  public:
    InlineCheckoutController(ShellState& shell, InlineCheckoutViews& views, CheckoutProviderHosts hosts,
                             BridgeStarter startBridge);

    // `open_checkout_inline`. Validation fails before anything changes; a bridge
    // or token failure leaves the previous session and view as they were; a
    // missing main window or a view that cannot be attached leaves the new
    // session recorded and the checkout flag set, for `close` to clear.
    native::Result<std::nullptr_t> open(std::string_view url, const InlineBounds& bounds,
                                        const std::optional<std::string>& background);

    // `update_checkout_inline_bounds`: moves the open view; nothing when none is open.
    native::Result<std::nullptr_t> updateBounds(const InlineBounds& bounds);

    // Clears the bridge's session (its token stops working at once) and closes
    // the views. The checkout flag is the caller's.
    void close();

  private:
    ShellState& shell_;
    InlineCheckoutViews& views_;
    CheckoutProviderHosts hosts_;
    BridgeStarter startBridge_;
    BridgeServer* bridge_ = nullptr;  // once started, for the life of the process
};

// Where a top-level navigation of the inline view goes.
struct InlineNavigation {
    enum class Action {
        allow,
        deny,
        openExternally,  // deny, and open the URL in the system browser
        returnRoute,     // deny; clear the checkout flag, close the inline checkout, emit "desktop-navigate"
    };
    Action action = Action::allow;
    std::string route;  // for returnRoute
};

// `isBridgeUrl` tells the bridge page's own address.
InlineNavigation inlineCheckoutNavigation(std::string_view url, const NavigationPolicy& policy,
                                          bool checkoutActive,
                                          const std::function<bool(std::string_view)>& isBridgeUrl);

}  // namespace kestro::desktop::checkout
