/*
 * Checks how the desktop shell decides where a page may open, how often it may open things, and
 * which keys and mouse buttons step through history. The URL tests start with the policy's
 * separate classifications and go on to the decisions for the main window and for popups, where a
 * checkout in progress changes some answers. The tests are mostly tables of inputs and expected
 * results, and they need no window, network or waiting.
 */
#include "navigation.h"

#include <gtest/gtest.h>

namespace kd = kestro::desktop;
using Action = kd::NavigationPolicy::Action;

namespace {

// Parses a test address. ASSERT cannot be used in a function that returns a value, so a bad
// address is recorded as a failure and an empty ParsedUrl lets the remaining rows run.
kd::ParsedUrl url(const char* text) {
    auto parsed = kd::parseUrl(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(kd::ParsedUrl{});
}

}  // namespace

// The three questions are asked separately, but no row expects more than one yes; a row of three
// noes is an address the policy does not know. Hosts match without regard to case and only at a
// dot, so notkestro.ai is not kestro.ai, and a known name at the front of a longer host does not
// count. On the checkout host the path decides: /privacy and /legal/terms are external,
// /session/abc is an embed.
TEST(NavigationPolicy, ClassifiesUrls) {
    kd::NavigationPolicy p;
    struct Case {
        const char* url;
        bool app, external, embed;
    } cases[] = {
        {"kestro-app://app/documents/1", true, false, false},
        {"about:blank", true, false, false},
        {"mailto:help@kestro.ai", true, false, false},
        {"https://app.kestro.ai/dashboard", true, false, false},
        {"https://APP.Kestro.AI/x", true, false, false},
        {"http://127.0.0.1:8787/anything", true, false, false},
        // Loopback is the app only on the local server's own origin.
        {"http://localhost:5173/", false, false, false},
        {"http://127.0.0.1:9999/page", false, false, false},
        {"http://127.0.0.1/", false, false, false},
        {"https://127.0.0.1:8787/", false, false, false},
        {"http://[::1]:8787/", false, false, false},
        {"https://kestro.ai/pricing", false, true, false},
        {"https://blog.kestro.ai/post", false, true, false},
        {"https://docs.kestro.dev/start", false, true, false},
        {"https://notkestro.ai/", false, false, false},
        {"https://dodopayments.com/", false, true, false},
        {"https://www.dodopayments.com/", false, true, false},
        {"https://docs.dodopayments.com/api", false, true, false},
        {"https://checkout.dodopayments.com/privacy", false, true, false},
        {"https://checkout.dodopayments.com/legal/terms", false, true, false},
        {"https://checkout.dodopayments.com/session/abc", false, false, true},
        {"https://js.stripe.com/v3", false, false, true},
        {"http://js.stripe.com/v3", false, false, false},  // embeds only over https
        {"https://hooks.stripe.com.evil.example/", false, false, false},
        {"https://pay.google.com/gp/p/ui", false, false, true},
        {"https://www.google.com/", false, false, false},
        {"https://example.org/", false, false, false},
    };
    for (const auto& c : cases) {
        auto u = url(c.url);
        EXPECT_EQ(p.isAppNavigation(u), c.app) << c.url;
        EXPECT_EQ(p.isExternalMarketingOrDocs(u), c.external) << c.url;
        EXPECT_EQ(p.isPaymentEmbedUrl(u), c.embed) << c.url;
    }
}

// A route is given only for the web app's hosts and for paths that begin with certain prefixes;
// /settings gives none. The result drops scheme and host and keeps the rest unchanged, so the app
// can go to the same place inside its own window.
TEST(NavigationPolicy, ReturnRoutesKeepPathQueryAndFragment) {
    kd::NavigationPolicy p;
    struct Case {
        const char* url;
        const char* route;  // null: none
    } cases[] = {
        {"https://app.kestro.ai/dashboard/docs?tab=recent&x=1#top", "/dashboard/docs?tab=recent&x=1#top"},
        {"https://app.kestro.dev/billing/success?session=1", "/billing/success?session=1"},
        {"https://app.kestro.ai/app", "/app"},
        {"https://app.kestro.ai/apps/list", "/apps/list"},  // a plain prefix test
        {"https://app.kestro.ai/settings", nullptr},
        {"http://127.0.0.1:8787/dashboard?x=1", nullptr},  // loopback is not a web-app host
        {"https://kestro.ai/dashboard", nullptr},
        {"kestro-app://app/dashboard", nullptr},
    };
    for (const auto& c : cases) {
        auto route = p.desktopReturnRoute(url(c.url));
        if (c.route) {
            ASSERT_TRUE(route.has_value()) << c.url;
            EXPECT_EQ(*route, c.route);
        } else {
            // The message dereferences route, which is fine here: gtest evaluates the streamed
            // part only when the expectation fails, and then route has a value.
            EXPECT_FALSE(route.has_value()) << c.url << " -> " << *route;
        }
    }
}

TEST(NavigationPolicy, MainWebviewDecisions) {
    kd::NavigationPolicy p;
    struct Case {
        const char* url;
        bool checkout;
        Action action;
    } cases[] = {
        {"kestro-app://app/documents/1", false, Action::allow},
        {"https://blog.kestro.ai/post", false, Action::openExternally},
        {"https://blog.kestro.ai/post", true, Action::openExternally},
        {"https://app.kestro.ai/dashboard?x=1#y", false, Action::returnRoute},
        {"http://127.0.0.1:8787/dashboard?x=1#y", false, Action::allow},
        // During a checkout only the provider's pages join the window, not any https page.
        {"https://unknown.example/pay", true, Action::openExternally},
        {"https://unknown.example/pay", false, Action::openExternally},
        {"https://checkout.dodopayments.com/session/1", true, Action::allow},
        {"https://test.checkout.dodopayments.com/session/1", true, Action::allow},
        {"https://dodopayments.com.evil.example/", true, Action::openExternally},
        {"http://127.0.0.1:9999/anything", false, Action::openExternally},
        {"http://unknown.example/pay", true, Action::openExternally},
        {"https://checkout.dodopayments.com/session/1", false, Action::allow},
        {"https://checkout.dodopayments.com/terms", true, Action::openExternally},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.mainNavigation(c.url, c.checkout).action, c.action)
            << c.url << " checkout " << c.checkout;
    }
    // The decision carries the route along with the action, with query and fragment included.
    EXPECT_EQ(p.mainNavigation("https://app.kestro.ai/dashboard/a?b=1#c", false).route, "/dashboard/a?b=1#c");
}

// Opening a popup and moving within one follow different rules. Opening needs a checkout and an
// address that belongs to it. Once open, a popup may go on to an unknown https host such as
// bank.example, which the main window would send to the browser, while a return route or the
// provider's documentation still leaves the popup.
TEST(NavigationPolicy, PopupsOnlyDuringACheckout) {
    kd::NavigationPolicy p;
    // A popup gets no opener, so a blank one would stay blank.
    EXPECT_FALSE(p.opensCheckoutPopup("about:blank", true));
    EXPECT_TRUE(p.opensCheckoutPopup("https://js.stripe.com/3ds", true));
    EXPECT_FALSE(p.opensCheckoutPopup("https://js.stripe.com/3ds", false));  // goes to the browser
    EXPECT_FALSE(p.opensCheckoutPopup("http://unknown.example/", true));
    EXPECT_FALSE(p.opensCheckoutPopup("https://kestro.ai/terms", true));

    EXPECT_EQ(p.popupNavigation("https://app.kestro.ai/billing/done?ok=1").action, Action::returnRoute);
    EXPECT_EQ(p.popupNavigation("https://docs.dodopayments.com/").action, Action::openExternally);
    EXPECT_EQ(p.popupNavigation("https://bank.example/3ds").action, Action::allow);
}

// The limit allows three at once and then one per two seconds. Time is passed in, so the test
// never sleeps. After the burst at t0 the next one is due at 2 s: 1.9 s is refused and 2.1 s
// allowed. The refusals in between must not restart the wait, or 2.1 s would fail too. A quiet
// minute would earn about 30 at that rate, but the burst caps it at three.
TEST(OpenRateLimit, AllowsABurstThenOnePerInterval) {
    using namespace std::chrono_literals;
    kd::OpenRateLimit limit(3, 2s);
    const auto t0 = kd::OpenRateLimit::Clock::time_point{} + 100s;
    EXPECT_TRUE(limit.allow(t0));
    EXPECT_TRUE(limit.allow(t0));
    EXPECT_TRUE(limit.allow(t0));
    EXPECT_FALSE(limit.allow(t0 + 100ms));
    EXPECT_FALSE(limit.allow(t0 + 1900ms));
    EXPECT_TRUE(limit.allow(t0 + 2100ms));
    EXPECT_FALSE(limit.allow(t0 + 2200ms));
    // After a quiet minute the whole burst is back, and no more.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow(t0 + 60s)) << i;
    EXPECT_FALSE(limit.allow(t0 + 60s));
}

// An arrow steps through history only with Alt as the sole modifier; adding Control, Shift or
// Super gives none, which leaves those combinations to other uses. The dedicated Back and Forward
// keys need no modifier.
TEST(HistoryKeys, AltArrowsAndBackForwardKeysStepThroughHistory) {
    using Step = kd::HistoryStep;
    const kd::HeldModifiers alt{.alt = true};
    struct Case {
        unsigned keysym;
        kd::HeldModifiers held;
        Step expected;
    };
    // The keypad arrows have key codes of their own, so they need their own rows beside the
    // ordinary arrows.
    const Case cases[] = {
        {0xff51, alt, Step::back},                             // Alt+Left
        {0xff53, alt, Step::forward},                          // Alt+Right
        {0xff96, alt, Step::back},                             // Alt+keypad Left
        {0xff98, alt, Step::forward},                          // Alt+keypad Right
        {0x1008ff26, {}, Step::back},                          // the Back key
        {0x1008ff27, {}, Step::forward},                       // the Forward key
        {0xff51, {}, Step::none},                              // Left moves the caret
        {0xff51, {.alt = true, .control = true}, Step::none},  // a workspace switch
        {0xff53, {.alt = true, .shift = true}, Step::none},    // a selection
        {0xff51, {.alt = true, .super = true}, Step::none},    // a window-manager key
        {0xff52, alt, Step::none},                             // Alt+Up
    };
    for (const auto& c : cases) EXPECT_EQ(kd::historyStepForKey(c.keysym, c.held), c.expected) << c.keysym;
}

// Buttons 8 and 9 step back and forward. Buttons 1 to 5 must give none, so ordinary clicks never
// leave the page by way of this function.
TEST(HistoryKeys, MouseBackAndForwardButtons) {
    EXPECT_EQ(kd::historyStepForMouseButton(8), kd::HistoryStep::back);
    EXPECT_EQ(kd::historyStepForMouseButton(9), kd::HistoryStep::forward);
    for (unsigned button : {1u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(kd::historyStepForMouseButton(button), kd::HistoryStep::none);
}
