// Opening, moving and closing the inline checkout against a real loopback bridge
// and a recording stand-in for the window layer.
#include "inline_checkout_controller.h"

#include <gtest/gtest.h>

#include <limits>

#include "loopback_client.h"

namespace kc = kestro::desktop::checkout;
namespace kd = kestro::desktop;
using namespace kestro::desktop::testing;

namespace {

// Carries a parameter of its own, so the tests can see that rewriting keeps it beside the added
// ones.
constexpr const char* kLink = "https://checkout.dodopayments.com/buy_1234?quantity=1";

// All three view operations write to one shared list, so a test can check their order relative to
// each other and not just that they happened. The two settable fields let a test make the window
// or the attachment fail.
class RecordingViews : public kc::InlineCheckoutViews {
  public:
    // Every call in order: "close", "create <label>", "place <label>".
    std::vector<std::string> calls;
    // The full arguments are kept next to the short log, since `calls` holds only labels and the
    // tests also check frames, colours and page addresses.
    std::vector<kc::InlineViewSpec> created;
    std::vector<kc::InlineViewFrame> placed;
    bool mainWindow = true;
    // Empty means that the view was attached; a text is the reason for the failure, which the
    // controller puts behind its own prefix.
    std::optional<std::string> attachFailure;

    void closeInlineViews() override { calls.push_back("close"); }
    bool hasMainWindow() const override { return mainWindow; }
    // The call is recorded before the answer is given, so a failed attachment still appears in
    // `calls` and `created`.
    std::optional<std::string> createInlineView(const kc::InlineViewSpec& spec) override {
        calls.push_back("create " + spec.label);
        created.push_back(spec);
        return attachFailure;
    }
    void placeInlineView(std::string_view label, const kc::InlineViewFrame& frame) override {
        calls.push_back("place " + std::string(label));
        placed.push_back(frame);
    }
};

class NoSink : public kc::CheckoutEventSink {
  public:
    void emitCheckoutEvent(kc::DesktopCheckoutEventPayload) override {}
};

// Members are built in the order declared and destroyed in reverse. The controller is given
// `shell`, `views` and a way to reach `bridge`, so it must stay last: built after them and gone
// before them.
struct Fixture {
    kd::ShellState shell;
    RecordingViews views;
    std::unique_ptr<kc::BridgeServer> bridge;
    std::optional<std::string> startFailure;
    kc::InlineCheckoutController controller;

    // Creating the bridge opens a real listener, and its result is unwrapped without a check, so
    // these tests need a working loopback interface.
    Fixture()
        : bridge(std::move(kc::BridgeServer::create(std::make_shared<NoSink>()).value())),
          controller(shell, views, kc::defaultCheckoutProviderHosts(),
                     [this]() -> kestro::native::Result<kc::BridgeServer*> {
                         // Read anew whenever the controller asks for the bridge, so a test can
                         // switch the failure on or off between openings. On success a plain
                         // pointer goes out and the fixture keeps ownership.
                         if (startFailure) return kestro::native::Error{*startFailure};
                         return bridge.get();
                     }) {}

    // Asks the bridge and not the controller, so the tests see the session that page requests are
    // judged by.
    std::optional<kc::ActiveInlineSession> session() const { return bridge->state().activeSession(); }
    // Makes a real HTTP request. The tests rely on two outcomes: 200 for the token of the current
    // session and 403 for one that has been replaced or closed.
    int pageStatus(const std::string& token) const {
        return roundTrip(bridge->port(), "GET /checkout?token=" + token + " HTTP/1.1\r\n\r\n").status;
    }
};

const kc::InlineBounds kBounds{40, 60, 480, 640, true};

}  // namespace

TEST(InlineCheckout, OpeningShowsTheBridgePageForANewSession) {
    Fixture f;
    auto opened = f.controller.open(kLink, kBounds, "#336699");
    ASSERT_TRUE(opened.ok()) << opened.error().message;

    auto session = f.session();
    ASSERT_TRUE(session);
    // The path `buy_1234` gains the `/inline/` prefix, `quantity=1` survives, and the two
    // controlled parameters are appended behind it.
    EXPECT_EQ(session->inline_url,
              "https://checkout.dodopayments.com/inline/"
              "buy_1234?quantity=1&showSecurityBadge=false&manualRedirect=true");
    EXPECT_EQ(session->expected_origin, "https://checkout.dodopayments.com");
    EXPECT_EQ(session->background, "#336699");
    EXPECT_EQ(session->color_scheme, "dark");
    // The number comes from the shell's child counter, which starts at 0 and moves on with an
    // opening that gets this far.
    EXPECT_EQ(session->label, "checkout-inline-0");
    EXPECT_EQ(session->token.size(), 32u);
    EXPECT_TRUE(f.shell.checkoutActive.load());

    // The close comes first even though nothing was open, so no earlier view can remain beside the
    // new one.
    EXPECT_EQ(f.views.calls, (std::vector<std::string>{"close", "create checkout-inline-0"}));
    const kc::InlineViewSpec& spec = f.views.created.front();
    // The view is pointed at the bridge's own page, not at the provider's address; the token in
    // that page address ties it to this session.
    EXPECT_EQ(spec.pageUrl, f.bridge->pageUrl(session->token));
    EXPECT_EQ(spec.background, (kc::Rgb{0x33, 0x66, 0x99}));
    EXPECT_EQ(spec.frame.x, 40);
    EXPECT_EQ(spec.frame.width, 480);
    EXPECT_TRUE(spec.frame.shown);
    // The page the new view loads is served.
    EXPECT_EQ(f.pageStatus(session->token), 200);
}

TEST(InlineCheckout, OpeningAgainReplacesTheViewAndRetiresTheOldToken) {
    Fixture f;
    ASSERT_TRUE(f.controller.open(kLink, kBounds, std::nullopt).ok());
    // Copied now because the second opening replaces the session that holds it.
    const std::string first = f.session()->token;
    ASSERT_TRUE(f.controller.open(kLink, kBounds, "#fff").ok());
    const auto second = f.session();
    EXPECT_NE(second->token, first);
    EXPECT_EQ(second->label, "checkout-inline-1");
    EXPECT_EQ(second->color_scheme, "light");
    EXPECT_EQ(f.views.calls, (std::vector<std::string>{"close", "create checkout-inline-0", "close",
                                                       "create checkout-inline-1"}));
    // The old page stops being served as soon as the new session is in place, so a leftover view
    // could not load it again.
    EXPECT_EQ(f.pageStatus(first), 403);
    EXPECT_EQ(f.pageStatus(second->token), 200);
}

TEST(InlineCheckout, RefusedOpeningsChangeNothing) {
    Fixture f;
    ASSERT_TRUE(f.controller.open(kLink, kBounds, std::nullopt).ok());
    const auto before = f.session();
    // Emptying the log and lowering the flag give a known starting point: a refused opening that
    // closed the old view or raised the flag again would be noticed below.
    f.views.calls.clear();
    f.shell.checkoutActive.store(false);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string url;
        kc::InlineBounds bounds;
        std::optional<std::string> startFailure;
        const char* error;
    } cases[] = {
        {" https://checkout.dodopayments.com/buy_1234", kBounds, std::nullopt,
         "Checkout URL cannot be empty or have leading/trailing whitespace"},
        {"https://:pw@checkout.dodopayments.com/buy_1234", kBounds, std::nullopt,
         "Checkout URL must be a standard https URL"},
        {"https://example.com/buy_1234", kBounds, std::nullopt,
         "URL must be a Dodo Payments checkout domain"},
        {kLink, kc::InlineBounds{0, nan, 480, 640, true}, std::nullopt,
         "Inline checkout bounds must be finite numbers"},
        // A URL failure is reported before a bounds failure.
        {"https://checkout.dodopayments.com/buy", kc::InlineBounds{nan, 0, 480, 640, true}, std::nullopt,
         "Unsupported Dodo checkout URL path"},
        {kLink, kBounds,
         "failed to bind checkout loopback listener: Address family not supported by protocol",
         "failed to bind checkout loopback listener: Address family not supported by protocol"},
    };
    for (const auto& c : cases) {
        // Assigned for each row, so a failure never carries over. The last row has a valid link
        // and valid bounds, which lets it get as far as asking for the bridge.
        f.startFailure = c.startFailure;
        auto opened = f.controller.open(c.url, c.bounds, "#000");
        ASSERT_FALSE(opened.ok()) << c.url;
        EXPECT_EQ(opened.error().message, c.error);
    }
    EXPECT_TRUE(f.views.calls.empty());
    EXPECT_EQ(f.session()->token, before->token);
    EXPECT_FALSE(f.shell.checkoutActive.load());
    // Still 1 from the one successful opening, so refusals use up no label number.
    EXPECT_EQ(f.shell.childCounter.load(), 1u);
}

TEST(InlineCheckout, WithoutAViewTheSessionStaysUntilClosed) {
    Fixture f;
    f.views.mainWindow = false;
    auto noWindow = f.controller.open(kLink, kBounds, std::nullopt);
    ASSERT_FALSE(noWindow.ok());
    EXPECT_EQ(noWindow.error().message, "Main desktop window not found");
    // The session and the flag are set before the window is looked for, and the error does not
    // roll them back; a caller has to call `close` to be rid of them.
    EXPECT_TRUE(f.session());
    EXPECT_TRUE(f.shell.checkoutActive.load());

    f.views.mainWindow = true;
    f.views.attachFailure = "the main window has no container";
    auto notAttached = f.controller.open(kLink, kBounds, std::nullopt);
    ASSERT_FALSE(notAttached.ok());
    EXPECT_EQ(notAttached.error().message,
              "failed to attach inline checkout webview: the main window has no container");
    // Label 0 went to the attempt without a window, so this second failed attempt has a session of
    // its own under the next number.
    EXPECT_EQ(f.session()->label, "checkout-inline-1");

    const std::string token = f.session()->token;
    f.controller.close();
    EXPECT_FALSE(f.session());
    EXPECT_EQ(f.views.calls.back(), "close");
    EXPECT_EQ(f.pageStatus(token), 403);
}

TEST(InlineCheckout, BoundsMoveTheOpenViewOnly) {
    Fixture f;
    // Nothing open yet: the call succeeds and touches nothing.
    EXPECT_TRUE(f.controller.updateBounds(kBounds).ok());
    EXPECT_TRUE(f.views.calls.empty());

    // A width of 9.5 lies under the 10 points needed for showing, so the view is created at its
    // asked size but hidden.
    ASSERT_TRUE(f.controller.open(kLink, kc::InlineBounds{0, 0, 9.5, 640, true}, std::nullopt).ok());
    EXPECT_EQ(f.views.created.back().frame.width, 9.5);
    EXPECT_FALSE(f.views.created.back().frame.shown);

    // A zero width is raised to 1 for placement, yet the view is hidden because the width asked
    // for was too small. The next update with normal bounds shows it again.
    ASSERT_TRUE(f.controller.updateBounds(kc::InlineBounds{12, 14, 0, 300, true}).ok());
    ASSERT_EQ(f.views.calls.back(), "place checkout-inline-0");
    EXPECT_EQ(f.views.placed.back().x, 12);
    EXPECT_EQ(f.views.placed.back().width, 1);
    EXPECT_FALSE(f.views.placed.back().shown);
    ASSERT_TRUE(f.controller.updateBounds(kBounds).ok());
    EXPECT_TRUE(f.views.placed.back().shown);

    auto infinite =
        f.controller.updateBounds(kc::InlineBounds{0, 0, std::numeric_limits<double>::infinity(), 1, true});
    ASSERT_FALSE(infinite.ok());
    EXPECT_EQ(infinite.error().message, "Inline checkout bounds must be finite numbers");

    f.controller.close();
    // The number of placements is compared because a late update after closing also reports
    // success; only the unchanged count proves that no view was touched.
    const std::size_t placedBefore = f.views.placed.size();
    EXPECT_TRUE(f.controller.updateBounds(kBounds).ok());
    EXPECT_EQ(f.views.placed.size(), placedBefore);
}

TEST(InlineCheckoutNavigation, TopLevelNavigationsOfTheView) {
    using Action = kc::InlineNavigation::Action;
    const kd::NavigationPolicy policy;
    const std::string bridgePage = "http://127.0.0.1:41234/checkout?token=abc";
    // Compares the whole address, so the same page on port 41235 is not the bridge and is opened
    // externally.
    auto isBridge = [&](std::string_view url) { return url == bridgePage; };
    struct Case {
        std::string url;
        bool checkoutActive;
        Action action;
        const char* route;
    } cases[] = {
        {"https://app.kestro.ai/billing/success?session=cks_1", true, Action::returnRoute,
         "/billing/success?session=cks_1"},
        {bridgePage, false, Action::allow, ""},
        {"http://127.0.0.1:41235/checkout?token=abc", true, Action::openExternally, ""},
        {"https://dodopayments.com/pricing", true, Action::openExternally, ""},
        {"https://checkout.dodopayments.com/legal/terms", true, Action::openExternally, ""},
        {"https://checkout.dodopayments.com/inline/buy_1234", false, Action::allow, ""},
        {"https://js.stripe.com/v3", false, Action::allow, ""},
        {"about:blank", false, Action::allow, ""},
        {"blob:http://127.0.0.1:41234/1", false, Action::allow, ""},
        {"data:text/html,hi", false, Action::allow, ""},
        {"https://bank.example/3ds", true, Action::allow, ""},
        {"https://bank.example/3ds", false, Action::openExternally, ""},
        {"http://bank.example/3ds", true, Action::openExternally, ""},
        {"not a url", true, Action::deny, ""},
    };
    for (const auto& c : cases) {
        const auto decision = kc::inlineCheckoutNavigation(c.url, policy, c.checkoutActive, isBridge);
        EXPECT_EQ(decision.action, c.action) << c.url;
        // Only a return to the app carries a route, made of path and query without the origin; the
        // other decisions leave it empty.
        EXPECT_EQ(decision.route, c.route) << c.url;
    }
}
