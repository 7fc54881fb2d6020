// The rules of the inline checkout view, free of any window: which provider URLs
// may be shown and how they are rewritten for the inline form, the view's
// background colour and colour scheme, and where the view sits.
//
// The provider's checkout hosts are deployment settings. A local build may add
// one loopback http origin (the stand-in's fake provider); release builds accept
// the https hosts only.
#pragma once

#include <kestro/native/result.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::desktop::checkout {

// A URL cut at its delimiters, with the scheme and host in lower case and
// nothing else normalised. Fails on controls, spaces and backslashes, which URL
// parsers read differently, and on a port that is not digits.
struct UrlParts {
    std::string scheme;
    bool hasAuthority = false;
    bool hasUserInfo = false;
    std::string host;
    std::optional<std::string> port;  // as written, possibly empty
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};
std::optional<UrlParts> splitUrl(std::string_view text);

// "http://127.0.0.1:<port>" or "http://localhost:<port>".
struct LoopbackOrigin {
    std::string host;
    std::uint16_t port = 0;

    std::string text() const;
};

struct CheckoutProviderHosts {
    std::vector<std::string> checkoutHosts;     // exact https host names, lower case
    std::optional<LoopbackOrigin> localOrigin;  // local builds only
};

// The provider's live and test checkout hosts.
const CheckoutProviderHosts& defaultCheckoutProviderHosts();

// Reads a loopback http origin with its port; a trailing "/" is allowed.
native::Result<LoopbackOrigin> parseLoopbackOrigin(std::string_view text);

// The process's settings: the default hosts, plus the origin named by
// KESTRO_CHECKOUT_LOCAL_ORIGIN when this build accepts a local provider.
// Fails when that variable is set but does not read as a loopback origin.
native::Result<CheckoutProviderHosts> checkoutProviderHostsFromEnvironment();

inline constexpr std::size_t kMaxCheckoutUrlBytes = 2048;

// The provider URL rewritten for the inline form, and the only origin whose
// messages the bridge page accepts.
struct InlineCheckoutUrl {
    std::string inline_url;
    std::string expected_origin;
};

// Checks a provider checkout URL and rewrites it to the inline form: the path
// "/inline/<link>" or "/inline/session/<session>", the query without the two
// parameters the shell controls, then "showSecurityBadge=false&manualRedirect=true".
// Fails with the exact texts the front end shows for each check, in order.
native::Result<InlineCheckoutUrl> rewriteCheckoutUrl(std::string_view url,
                                                     const CheckoutProviderHosts& hosts);

// The rectangle the front end asks for, in logical points from the main
// window's content origin.
struct InlineBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool visible = false;
};

// Reads the `bounds` argument once its shape has been checked (four numbers and
// a boolean; integers allowed).
InlineBounds inlineBoundsFromJson(const nlohmann::ordered_json& bounds);

// Where the child view goes: never smaller than 1 x 1 point, and shown only when
// the front end wants it and the rectangle is at least 10 x 10 points.
struct InlineViewFrame {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    bool shown = false;
};

// Fails with "Inline checkout bounds must be finite numbers".
native::Result<InlineViewFrame> inlineViewFrame(const InlineBounds& bounds);

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

// The view's background: "#rgb" or "#rrggbb" (the "#" optional, either letter
// case, white space around ignored); anything else, or none, is the default
// dark stone colour.
Rgb parseBackgroundColour(const std::optional<std::string>& background);

// "#" and the three channels as two lower-case hex digits each.
std::string colourHex(Rgb colour);

// "light" or "dark": the perceived brightness of the background.
std::string colourScheme(Rgb colour);

}  // namespace kestro::desktop::checkout
