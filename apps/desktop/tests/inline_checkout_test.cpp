/*
 * Runs tables of inputs through the parts of the inline checkout that need no window or bridge:
 * rewriting a checkout address, reading the local provider setting, parsing the background colour
 * and working out the view's frame. Host lists are passed in explicitly, so a test can add a local
 * origin to its own copy without affecting the others. The environment test is the exception: it
 * changes a variable of the whole process and clears it again at the end.
 */
#include "inline_checkout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kc = kestro::desktop::checkout;

namespace {

constexpr const char* kNotStandard = "Checkout URL must be a standard https URL";
constexpr const char* kNotProvider = "URL must be a Dodo Payments checkout domain";
constexpr const char* kBadPath = "Unsupported Dodo checkout URL path";
constexpr const char* kBadFormat = "Invalid checkout URL format";
// Expected behind the parameters that are kept and before the fragment, so both settings hold
// whatever the incoming address said about them.
constexpr const char* kSuffix = "showSecurityBadge=false&manualRedirect=true";

// The prefix `cks_` followed by 21 letters and digits. It is a `std::string` so that the tables
// can join it to literals with `+`.
const std::string kSession = "cks_0123456789abcdefghiJK";  // 25 characters

}  // namespace

TEST(CheckoutUrl, AcceptedUrlsAreRewrittenToTheInlineForm) {
    // An `overlay` or `inline` prefix and stray slashes at either end are removed before the new
    // `/inline/` path is built. Queries are taken apart and written again: `q=a+b%20c%2Fd` becomes
    // `q=a+b+c%2Fd`, the empty part in `&&` disappears, a bare `z` becomes `z=`, and the invalid
    // escape in `%zz` has its percent sign encoded as `%25`.
    struct Case {
        std::string url;
        std::string inlineUrl;
    } cases[] = {
        {"https://checkout.dodopayments.com/buy_1234",
         "https://checkout.dodopayments.com/inline/buy_1234?" + std::string(kSuffix)},
        {"https://checkout.dodopayments.com/overlay/AbC-9_zz",
         "https://checkout.dodopayments.com/inline/AbC-9_zz?" + std::string(kSuffix)},
        {"https://checkout.dodopayments.com/inline/abcdefgh/",
         "https://checkout.dodopayments.com/inline/abcdefgh?" + std::string(kSuffix)},
        {"https://checkout.dodopayments.com//abcdefgh//",
         "https://checkout.dodopayments.com/inline/abcdefgh?" + std::string(kSuffix)},
        // The host's letter case does not matter; the origin is written in lower case.
        {"https://Test.Checkout.DodoPayments.COM/session/" + kSession,
         "https://test.checkout.dodopayments.com/inline/session/" + kSession + "?" + kSuffix},
        {"HTTPS://checkout.dodopayments.com/inline/session/" + kSession,
         "https://checkout.dodopayments.com/inline/session/" + kSession + "?" + kSuffix},
        {"https://checkout.dodopayments.com/overlay/session/" + kSession,
         "https://checkout.dodopayments.com/inline/session/" + kSession + "?" + kSuffix},
        // The two controlled parameters are dropped wherever they stand; the rest keep their order.
        {"https://checkout.dodopayments.com/abcdefgh?a=1&manualRedirect=false&b=2",
         "https://checkout.dodopayments.com/inline/abcdefgh?a=1&b=2&" + std::string(kSuffix)},
        {"https://checkout.dodopayments.com/abcdefgh?showSecurityBadge=true&showSecurityBadge=x&z",
         "https://checkout.dodopayments.com/inline/abcdefgh?z=&" + std::string(kSuffix)},
        // Only the exact names are controlled; values are re-encoded as a browser would.
        {"https://checkout.dodopayments.com/abcdefgh?ManualRedirect=1&q=a+b%20c%2Fd&&e=%zz",
         "https://checkout.dodopayments.com/inline/abcdefgh?ManualRedirect=1&q=a+b+c%2Fd&e=%25zz&" +
             std::string(kSuffix)},
        {"https://checkout.dodopayments.com/abcdefgh?name=Zoë",
         "https://checkout.dodopayments.com/inline/abcdefgh?name=Zo%C3%AB&" + std::string(kSuffix)},
        // The fragment stays.
        {"https://checkout.dodopayments.com/abcdefgh?a=1#step-2",
         "https://checkout.dodopayments.com/inline/abcdefgh?a=1&" + std::string(kSuffix) + "#step-2"},
        {"https://checkout.dodopayments.com/abcdefgh#<x>",
         "https://checkout.dodopayments.com/inline/abcdefgh?" + std::string(kSuffix) + "#%3Cx%3E"},
    };
    const auto& hosts = kc::defaultCheckoutProviderHosts();
    for (const auto& c : cases) {
        auto rewritten = kc::rewriteCheckoutUrl(c.url, hosts);
        // Stops the test on a failure, because the checks below read `value()`, which exists only
        // for a success.
        ASSERT_TRUE(rewritten.ok()) << c.url << ": " << rewritten.error().message;
        EXPECT_EQ(rewritten.value().inline_url, c.inlineUrl) << c.url;
        const std::string origin = rewritten.value().expected_origin;
        EXPECT_EQ(origin, c.inlineUrl.substr(0, c.inlineUrl.find('/', 8))) << c.url;
    }
}

TEST(CheckoutUrl, RefusedUrlsFailWithTheFirstCheckThatFails) {
    struct Case {
        std::string url;
        const char* error;
    } cases[] = {
        {"", "Checkout URL cannot be empty or have leading/trailing whitespace"},
        {"https://checkout.dodopayments.com/abcdefgh ",
         "Checkout URL cannot be empty or have leading/trailing whitespace"},
        {"\thttps://checkout.dodopayments.com/abcdefgh",
         "Checkout URL cannot be empty or have leading/trailing whitespace"},
        {"checkout.dodopayments.com/abcdefgh", kBadFormat},
        {"https://checkout.dodopayments.com/abc defgh", kBadFormat},
        {"https://checkout.dodopayments.com\\@evil.example/abcdefgh", kBadFormat},
        {"https://checkout.dodopayments.com:44x/abcdefgh", kBadFormat},
        {"https://checkout.dodopayments.com:65536/abcdefgh", kBadFormat},
        {"http://checkout.dodopayments.com/abcdefgh", kNotStandard},
        {"https://checkout.dodopayments.com:443/abcdefgh", kNotStandard},
        {"https://checkout.dodopayments.com:/abcdefgh", kNotStandard},
        // Any user info at all: a name, a password alone, or an empty one.
        {"https://user@checkout.dodopayments.com/abcdefgh", kNotStandard},
        {"https://:pw@checkout.dodopayments.com/abcdefgh", kNotStandard},
        {"https://@checkout.dodopayments.com/abcdefgh", kNotStandard},
        {"https://checkout.dodopayments.com@evil.example/abcdefgh", kNotStandard},
        {"ftp://checkout.dodopayments.com/abcdefgh", kNotStandard},
        {"https:///abcdefgh", "Checkout URL missing host"},
        {"https:checkout.dodopayments.com/abcdefgh", "Checkout URL missing host"},
        {"https://dodopayments.com/abcdefgh", kNotProvider},
        {"https://checkout.dodopayments.com.evil.example/abcdefgh", kNotProvider},
        {"https://evil-checkout.dodopayments.com/abcdefgh", kNotProvider},
        {"https://checkout.dodopayments.com./abcdefgh", kNotProvider},
        {"https://[::1]/abcdefgh", kNotProvider},
        {"https://checkout.dodopayments.com/abcdefg", kBadPath},    // 7 characters
        {"https://checkout.dodopayments.com/abcdefghi", kBadPath},  // 9 characters
        {"https://checkout.dodopayments.com/abcd.fgh", kBadPath},
        {"https://checkout.dodopayments.com/", kBadPath},
        {"https://checkout.dodopayments.com", kBadPath},
        {"https://checkout.dodopayments.com/buy/abcdefgh", kBadPath},
        {"https://checkout.dodopayments.com/inline/inline/abcdefgh", kBadPath},
        {"https://checkout.dodopayments.com/session/abcdefgh", kBadPath},
        {"https://checkout.dodopayments.com/session/cks_0123", kBadPath},
        {"https://checkout.dodopayments.com/session/xks_0123456789abcdefghiJK", kBadPath},
        {"https://checkout.dodopayments.com/session/cks_0123456789abcdefghi.K", kBadPath},
        {"https://checkout.dodopayments.com/" + kSession, kBadPath},
        {"https://checkout.dodopayments.com/x/../abcdefgh", kBadPath},
        {"https://checkout.dodopayments.com/%61bcdefgh", kBadPath},
    };
    const auto& hosts = kc::defaultCheckoutProviderHosts();
    for (const auto& c : cases) {
        auto rewritten = kc::rewriteCheckoutUrl(c.url, hosts);
        // The rewritten address is streamed only when the assertion fails, that is, when a result
        // was wrongly produced and `value()` can be read.
        ASSERT_FALSE(rewritten.ok()) << c.url << " -> " << rewritten.value().inline_url;
        EXPECT_EQ(rewritten.error().message, c.error) << c.url;
    }
}

TEST(CheckoutUrl, LengthLimitIsTwoThousandFortyEightBytes) {
    const std::string base = "https://checkout.dodopayments.com/abcdefgh?pad=";
    // The base is 47 bytes long, so 2001 `x` characters fill it up to 2048. The limit concerns the
    // address as received: the rewritten form is longer because of the added parameters and is
    // still accepted.
    const std::string atLimit = base + std::string(kc::kMaxCheckoutUrlBytes - base.size(), 'x');
    // Ties the named constant to the number itself, so changing the limit fails here even though
    // the padding would adapt.
    ASSERT_EQ(atLimit.size(), 2048u);
    EXPECT_TRUE(kc::rewriteCheckoutUrl(atLimit, kc::defaultCheckoutProviderHosts()).ok());
    auto over = kc::rewriteCheckoutUrl(atLimit + "x", kc::defaultCheckoutProviderHosts());
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, "Checkout URL exceeds maximum length");
}

TEST(CheckoutUrl, LocalBuildAcceptsItsOneLoopbackProviderOrigin) {
    // A local copy, so adding an origin here leaves the defaults used by the other tests as they
    // are.
    kc::CheckoutProviderHosts hosts = kc::defaultCheckoutProviderHosts();
    hosts.localOrigin = kc::LoopbackOrigin{"127.0.0.1", 4010};

    // Plain http with a written port passes here because the address matches the configured
    // origin; the same rewriting then applies, and the expected origin keeps scheme and port.
    auto local = kc::rewriteCheckoutUrl("http://127.0.0.1:4010/session/" + kSession + "?a=1", hosts);
    ASSERT_TRUE(local.ok()) << local.error().message;
    EXPECT_EQ(local.value().expected_origin, "http://127.0.0.1:4010");
    EXPECT_EQ(local.value().inline_url,
              "http://127.0.0.1:4010/inline/session/" + kSession + "?a=1&" + std::string(kSuffix));
    // The local origin is an addition: the regular https hosts keep working next to it.
    EXPECT_TRUE(kc::rewriteCheckoutUrl("https://checkout.dodopayments.com/abcdefgh", hosts).ok());

    struct Case {
        std::string url;
        const char* error;
    } refused[] = {
        {"http://127.0.0.1:4011/abcdefgh", kNotStandard},   {"http://127.0.0.1/abcdefgh", kNotStandard},
        {"http://localhost:4010/abcdefgh", kNotStandard},   {"https://127.0.0.1:4010/abcdefgh", kNotStandard},
        {"http://u@127.0.0.1:4010/abcdefgh", kNotStandard}, {"http://127.0.0.1:4010/abc", kBadPath},
    };
    for (const auto& c : refused) {
        auto rewritten = kc::rewriteCheckoutUrl(c.url, hosts);
        ASSERT_FALSE(rewritten.ok()) << c.url;
        EXPECT_EQ(rewritten.error().message, c.error) << c.url;
    }
    // Without the setting, the same loopback URL is refused.
    auto production =
        kc::rewriteCheckoutUrl("http://127.0.0.1:4010/abcdefgh", kc::defaultCheckoutProviderHosts());
    ASSERT_FALSE(production.ok());
    EXPECT_EQ(production.error().message, kNotStandard);
}

TEST(CheckoutUrl, LoopbackOriginSettingMustNameLoopbackHttpAndAPort) {
    // The port must be written and lie between 1 and 65535. A single closing slash is accepted,
    // but a path, user info, https or a host outside loopback is refused.
    struct Case {
        const char* text;
        const char* host;  // null: refused
        std::uint16_t port;
    } cases[] = {
        {"http://127.0.0.1:4010", "127.0.0.1", 4010},
        {"http://localhost:65535/", "localhost", 65535},
        {"http://127.0.0.1", nullptr, 0},
        {"http://127.0.0.1:0", nullptr, 0},
        {"http://127.0.0.1:65536", nullptr, 0},
        {"http://127.0.0.1:4010/pay", nullptr, 0},
        {"https://127.0.0.1:4010", nullptr, 0},
        {"http://192.168.1.2:4010", nullptr, 0},
        {"http://evil.example:4010", nullptr, 0},
        {"http://user@127.0.0.1:4010", nullptr, 0},
    };
    for (const auto& c : cases) {
        auto origin = kc::parseLoopbackOrigin(c.text);
        // For a refused row the port of 0 is just a filler, so the loop moves on before host and
        // port are compared.
        if (!c.host) {
            EXPECT_FALSE(origin.ok()) << c.text;
            continue;
        }
        ASSERT_TRUE(origin.ok()) << c.text << ": " << origin.error().message;
        EXPECT_EQ(origin.value().host, c.host);
        EXPECT_EQ(origin.value().port, c.port);
    }
}

TEST(CheckoutUrl, LocalOriginComesFromTheEnvironment) {
    ::unsetenv("KESTRO_CHECKOUT_LOCAL_ORIGIN");
    // The environment is read at the time of the call, not once per process: later calls in this
    // test see the changed variable.
    auto unset = kc::checkoutProviderHostsFromEnvironment();
    ASSERT_TRUE(unset.ok());
    EXPECT_FALSE(unset.value().localOrigin);
    EXPECT_EQ(unset.value().checkoutHosts, kc::defaultCheckoutProviderHosts().checkoutHosts);

    ::setenv("KESTRO_CHECKOUT_LOCAL_ORIGIN", "http://127.0.0.1:4010", 1);
    auto local = kc::checkoutProviderHostsFromEnvironment();
    // Holds in both kinds of build. Without the compile-time switch the setting is ignored and not
    // treated as an error, so the branch below only has to show that no origin was taken over.
    ASSERT_TRUE(local.ok());
#ifdef KESTRO_ALLOW_LOCAL_CHECKOUT
    ASSERT_TRUE(local.value().localOrigin);
    EXPECT_EQ(local.value().localOrigin->text(), "http://127.0.0.1:4010");

    // A mistyped setting is an error to report at start-up, not every checkout
    // refused later.
    ::setenv("KESTRO_CHECKOUT_LOCAL_ORIGIN", "http://stand-in:4010", 1);
    // A host name outside loopback fails the whole lookup, and the message repeats the rejected
    // text so that the wrong setting can be recognised.
    auto wrong = kc::checkoutProviderHostsFromEnvironment();
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message,
              "KESTRO_CHECKOUT_LOCAL_ORIGIN is not a loopback http origin with a port: http://stand-in:4010");
#else
    // A release build takes the https checkout hosts only.
    EXPECT_FALSE(local.value().localOrigin);
#endif
    ::unsetenv("KESTRO_CHECKOUT_LOCAL_ORIGIN");
}

TEST(InlineCheckoutColour, BackgroundAndSchemeTable) {
    // The `#` is optional, outer spaces are ignored, and three digits are doubled to six. Input
    // that does not fit falls back to `#1c1917`, colour names included. The scheme turns light at
    // a brightness of 125, which the two greys hit from either side. Red counts as dark and green
    // as light at full strength, so the channels do not weigh the same.
    struct Case {
        std::optional<std::string> background;
        const char* hex;
        const char* scheme;
    } cases[] = {
        {"#FFF", "#ffffff", "light"},    {"000", "#000000", "dark"},        {"  #336699 ", "#336699", "dark"},
        {"#aBcDeF", "#abcdef", "light"}, {"#808080", "#808080", "light"},  // (1000 * 128) >> 10 = 125
        {"#7f7f7f", "#7f7f7f", "dark"},                                    // (1000 * 127) >> 10 = 124
        {"#f00", "#ff0000", "dark"},     {"#0f0", "#00ff00", "light"},      {"white", "#1c1917", "dark"},
        {"#fffff", "#1c1917", "dark"},   {"##fff", "#1c1917", "dark"},      {"#ggg", "#1c1917", "dark"},
        {"", "#1c1917", "dark"},         {std::nullopt, "#1c1917", "dark"},
    };
    for (const auto& c : cases) {
        const kc::Rgb colour = kc::parseBackgroundColour(c.background);
        // Gives the missing background a readable name in failure messages and keeps it apart from
        // the row with an empty string.
        const std::string label = c.background.value_or("(null)");
        EXPECT_EQ(kc::colourHex(colour), c.hex) << label;
        EXPECT_EQ(kc::colourScheme(colour), c.scheme) << label;
    }
    // Three different digits show that each one is doubled in place and that the channels keep
    // their order: 1, a, 2 become 11, aa, 22.
    EXPECT_EQ(kc::parseBackgroundColour("#1a2"), (kc::Rgb{0x11, 0xaa, 0x22}));
}

TEST(InlineCheckoutBounds, ViewFrameTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Showing depends on the size asked for, not on the size after correction: both sides must be
    // at least 10 and `visible` must be true. Width 0 therefore gives a frame 1 wide that stays
    // hidden, while 9.5 is kept as it is and hidden too.
    struct Case {
        kc::InlineBounds bounds;
        double width, height;
        bool shown;
    } cases[] = {
        {{10, 20, 400, 600, true}, 400, 600, true},
        {{10, 20, 400, 600, false}, 400, 600, false},
        {{0, 0, 10, 10, true}, 10, 10, true},
        {{0, 0, 9.5, 600, true}, 9.5, 600, false},  // too narrow to show, kept at its size
        {{0, 0, 400, 9.99, true}, 400, 9.99, false},
        {{0, 0, 0, 600, true}, 1, 600, false},  // never smaller than one point
        {{-5, -5, -40, -40, true}, 1, 1, false},
    };
    for (const auto& c : cases) {
        auto frame = kc::inlineViewFrame(c.bounds);
        ASSERT_TRUE(frame.ok());
        // The position passes through unchanged, negative values included; only the size has a
        // lower bound.
        EXPECT_EQ(frame.value().x, c.bounds.x);
        EXPECT_EQ(frame.value().y, c.bounds.y);
        EXPECT_EQ(frame.value().width, c.width) << c.bounds.width;
        EXPECT_EQ(frame.value().height, c.height) << c.bounds.height;
        EXPECT_EQ(frame.value().shown, c.shown) << c.bounds.width << "x" << c.bounds.height;
    }
    // The bad value sits in a different field in each row. The last one is also not visible, which
    // shows that a hidden view does not excuse a number that is not finite.
    for (const kc::InlineBounds& bad :
         {kc::InlineBounds{nan, 0, 400, 600, true}, kc::InlineBounds{0, inf, 400, 600, true},
          kc::InlineBounds{0, 0, -inf, 600, true}, kc::InlineBounds{0, 0, 400, nan, false}}) {
        auto frame = kc::inlineViewFrame(bad);
        ASSERT_FALSE(frame.ok());
        EXPECT_EQ(frame.error().message, "Inline checkout bounds must be finite numbers");
    }
    // Integers are numbers too.
    auto fromJson = kc::inlineBoundsFromJson(
        nlohmann::ordered_json::parse(R"({"x":3,"y":4.5,"width":320,"height":20,"visible":true})"));
    // The bounds come back directly, with no error result to inspect, so the object's shape has to
    // be checked before this call. The integer 3 is converted to floating point just as 4.5 is
    // read.
    EXPECT_EQ(fromJson.x, 3);
    EXPECT_EQ(fromJson.y, 4.5);
    EXPECT_EQ(fromJson.width, 320);
    EXPECT_TRUE(fromJson.visible);
}
