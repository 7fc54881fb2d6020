// The provider events the bridge page relays to the shell, and the one active
// inline checkout the bridge serves.
#pragma once

#include <kestro/native/result.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestro::desktop::checkout {

using Json = nlohmann::ordered_json;

// The event types the page relays and the shell accepts, in the order the page
// lists them.
inline constexpr std::array<std::string_view, 14> kAllowedEventTypes = {
    "checkout.opened",
    "checkout.form_ready",
    "checkout.payment_page_opened",
    "checkout.customer_details_submitted",
    "checkout.closed",
    "checkout.error",
    "checkout.redirect",
    "checkout.resize",
    "checkout.breakdown",
    "checkout.link_expired",
    "checkout.status",
    "checkout.redirect_requested",
    "checkout.pay_button_clicked",
    "checkout.escape",
};

bool isAllowedEventType(std::string_view type);

// The body of "POST /event" and the payload of "desktop-checkout-event".
struct DesktopCheckoutEventPayload {
    std::string event_type;
    Json data;  // null when the body has none

    Json toJson() const;  // exactly {event_type, data}
};

// Event data nested deeper than this is refused: the window thread serialises
// the payload recursively, and the provider's events are a few levels deep.
inline constexpr int kMaxEventNesting = 64;

// Reads a relayed event. Fails with "Bad JSON" (not a JSON object with a string
// `event_type`, or nested too deeply) or "Bad Event" (a type not in the list,
// compared exactly).
native::Result<DesktopCheckoutEventPayload> parseEventBody(std::string_view body);

// The one active inline checkout.
struct ActiveInlineSession {
    std::string token;            // 32 lower-case hex characters
    std::string inline_url;       // the rewritten provider URL the page frames
    std::string expected_origin;  // the only origin whose messages the page accepts
    std::string background;       // "#rrggbb"
    std::string label;            // the child view's label, "checkout-inline-<n>"
    std::string color_scheme;     // "light" or "dark"
};

// 16 bytes from the system's random source as 32 lower-case hex characters, for
// session tokens and page nonces. Fails with "failed to generate random token: <cause>".
native::Result<std::string> makeRandomToken();

}  // namespace kestro::desktop::checkout
