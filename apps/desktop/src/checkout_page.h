// The page the checkout bridge serves to the inline view: it frames the
// provider's inline checkout, trusts only messages from that frame's window and
// the session's provider origin, answers the provider's resize protocol, and
// relays the allowed events to "/event" with the session token.
#pragma once

#include <kestro/native/result.h>

#include <string>
#include <string_view>

#include "checkout_event.h"

namespace kestro::desktop::checkout {

// The page's configuration as compact JSON that may stand inside a script
// element: "<", U+2028 and U+2029 are written as \u escapes. Fails with
// "failed to serialize checkout bridge config: <cause>".
native::Result<std::string> bridgePageConfig(const ActiveInlineSession& session);

// The Content-Security-Policy of the page. Frames may come from https origins,
// and from the session's provider origin when a local build frames a loopback
// http one.
std::string bridgePageSecurityPolicy(std::string_view nonce, std::string_view expectedOrigin);

// The whole HTML document.
native::Result<std::string> renderBridgePage(const ActiveInlineSession& session, std::string_view nonce);

}  // namespace kestro::desktop::checkout
