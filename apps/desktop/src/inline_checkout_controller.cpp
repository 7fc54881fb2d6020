/*
 * Carries one inline checkout from request to view and decides where the view's navigations go.
 * `open` checks its input, gets the bridge and a token, then replaces the old views and session
 * before creating the new view. `updateBounds` and `close` work through the bridge pointer that
 * `open` stored, and find the view by the label kept in the session. inlineCheckoutNavigation is
 * separate and holds no state.
 */
#include "inline_checkout_controller.h"

namespace kestro::desktop::checkout {

BridgeStarter processBridgeStarter(std::shared_ptr<CheckoutEventSink> sink) {
    // The starter shares ownership of the sink and passes it on without giving it up, so it can be
    // called for every opening.
    return [sink = std::move(sink)]() -> native::Result<BridgeServer*> {
        auto port = BridgeServer::start(sink);
        if (!port) return native::Error{port.error().message};
        return BridgeServer::current();
    };
}

InlineCheckoutController::InlineCheckoutController(ShellState& shell, InlineCheckoutViews& views,
                                                   CheckoutProviderHosts hosts, BridgeStarter startBridge)
    : shell_(shell), views_(views), hosts_(std::move(hosts)), startBridge_(std::move(startBridge)) {}

native::Result<std::nullptr_t> InlineCheckoutController::open(std::string_view url,
                                                              const InlineBounds& bounds,
                                                              const std::optional<std::string>& background) {
    auto provider = rewriteCheckoutUrl(url, hosts_);
    if (!provider) return native::Error{provider.error().message};
    auto frame = inlineViewFrame(bounds);
    if (!frame) return native::Error{frame.error().message};
    const Rgb colour = parseBackgroundColour(background);

    auto bridge = startBridge_();
    if (!bridge) return native::Error{bridge.error().message};
    bridge_ = bridge.value();
    auto token = makeRandomToken();
    if (!token) return native::Error{token.error().message};

    // fetch_add returns the value before the increment, so labels are not reused while the counter
    // runs: 7 gives "checkout-inline-7" and leaves 8.
    const std::string label = "checkout-inline-" + std::to_string(shell_.childCounter.fetch_add(1));
    const std::string pageUrl = bridge_->pageUrl(token.value());

    views_.closeInlineViews();
    // The session is recorded before the view exists, because the view loads a page address
    // carrying this token. The provider's strings are moved out here and must not be read
    // afterwards.
    bridge_->state().setActiveSession(ActiveInlineSession{
        token.value(), std::move(provider.value().inline_url), std::move(provider.value().expected_origin),
        colourHex(colour), label, colourScheme(colour)});
    shell_.checkoutActive.store(true);

    if (!views_.hasMainWindow()) return native::Error{"Main desktop window not found"};
    // A returned text means failure; an empty optional means the view is attached.
    if (auto failure = views_.createInlineView(InlineViewSpec{label, pageUrl, colour, frame.value()})) {
        return native::Error{"failed to attach inline checkout webview: " + *failure};
    }
    return nullptr;
}

native::Result<std::nullptr_t> InlineCheckoutController::updateBounds(const InlineBounds& bounds) {
    // Bad bounds fail even when no view is open.
    auto frame = inlineViewFrame(bounds);
    if (!frame) return native::Error{frame.error().message};
    if (!bridge_) return nullptr;
    // The label is copied out; the bridge's lock is not held while the view moves.
    if (auto label = bridge_->state().activeLabel()) views_.placeInlineView(*label, frame.value());
    return nullptr;
}

void InlineCheckoutController::close() {
    // Without an earlier successful bridge start there is no session to clear, but the views are
    // still closed.
    if (bridge_) bridge_->state().setActiveSession(std::nullopt);
    views_.closeInlineViews();
}

InlineNavigation inlineCheckoutNavigation(std::string_view text, const NavigationPolicy& policy,
                                          bool checkoutActive,
                                          const std::function<bool(std::string_view)>& isBridgeUrl) {
    using Action = InlineNavigation::Action;
    auto url = parseUrl(text);
    // What does not read as a URL is neither loaded here nor handed to the system.
    if (!url) return {Action::deny, {}};
    // The order of these tests decides the outcome: a return route wins over everything, and a
    // marketing or docs page leaves for the system browser even during a checkout.
    if (auto route = policy.desktopReturnRoute(*url)) return {Action::returnRoute, *route};
    if (isBridgeUrl(text)) return {Action::allow, {}};
    if (policy.isExternalMarketingOrDocs(*url)) return {Action::openExternally, {}};
    if (policy.isPaymentEmbedUrl(*url)) return {Action::allow, {}};
    if (url->scheme == "about" || url->scheme == "blob" || url->scheme == "data") return {Action::allow, {}};
    // Other https pages load here only while a checkout is active. Plain http and schemes such as
    // mailto fall through to the system.
    if (checkoutActive && url->scheme == "https") return {Action::allow, {}};
    return {Action::openExternally, {}};
}

}  // namespace kestro::desktop::checkout
