/*
 * Builds the HTML document of the checkout bridge and the security policy that goes with it. A
 * session's frame URL, provider origin and token, together with the allowed event names, become
 * JSON that the page's script reads as `config`. The page and the policy take the nonce
 * separately, and a browser runs the script only when both carry the same one. The script attaches
 * its listeners before it sets the frame's source, so the first load and the first messages find
 * them in place. No state is kept between calls.
 */
#include "checkout_page.h"

namespace kestro::desktop::checkout {

namespace {

// The style and markup around the frame; @SCHEME@, @BACKGROUND@, @NONCE@ and
// @CONFIG@ are filled in.
constexpr std::string_view kPageTemplate = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Kestro Checkout</title>
<style>
:root { color-scheme: @SCHEME@; background-color: @BACKGROUND@; }
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow-x: hidden; overflow-y: auto; background-color: @BACKGROUND@; }
#checkout-wrapper { width: 100%; min-height: 100vh; background-color: @BACKGROUND@; }
#dodo-frame { display: block; width: 100%; height: 100%; min-height: 100vh; border: 0; background: transparent; }
</style>
</head>
<body>
<div id="checkout-wrapper"><iframe id="dodo-frame" title="Dodo Payments Secure Checkout" allow="payment keyboard-map *" sandbox="allow-same-origin allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox" referrerpolicy="strict-origin-when-cross-origin"></iframe></div>
<script nonce="@NONCE@">
(function () {
  "use strict";
  var config = @CONFIG@;
  var allowed = new Set(config.allowedEvents);
  var expectedOrigin = config.expectedOrigin;
  var frame = document.getElementById("dodo-frame");

  function fromExpectedOrigin(event) {
    if (typeof Origin === "function" && typeof Origin.from === "function") {
      var origin = typeof event.origin === "object" && event.origin !== null ? event.origin : Origin.from(String(event.origin));
      return origin.isSameOrigin(Origin.from(expectedOrigin));
    }
    var text = String(event.origin);
    if (text === "null") return false;
    new URL(text);
    return text === expectedOrigin;
  }

  function trusted(event) {
    try {
      return event.source === frame.contentWindow && fromExpectedOrigin(event);
    } catch (error) {
      return false;
    }
  }

  function relay(type, data) {
    if (!allowed.has(type)) return;
    try {
      fetch(config.eventUrl, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ event_type: type, data: data === undefined || data === null ? {} : data }),
        keepalive: true
      }).catch(function () {});
    } catch (error) {}
  }

  function setFrameHeight(value) {
    var height = Number(value);
    if (!isFinite(height) || height <= 0) return;
    frame.style.height = Math.max(Math.ceil(height), document.documentElement.clientHeight) + "px";
  }

  function postResizer(type) {
    try {
      frame.contentWindow.postMessage({ kind: "[dodo-iframe-resize]", type: type }, expectedOrigin);
    } catch (error) {}
  }

  window.addEventListener("message", function (event) {
    if (!trusted(event)) return;
    var message = event.data;
    if (message === null || typeof message !== "object") return;
    if (message.kind === "[dodo-iframe-resize]") {
      if (message.type === "child-ready") postResizer("parent-ack");
      else if (message.type === "size") setFrameHeight(message.height);
      return;
    }
    var type = message.event_type;
    if (typeof type !== "string" || !allowed.has(type)) return;
    var data = message.data;
    if (type === "checkout.resize" && data !== null && typeof data === "object") {
      var inner = data.message;
      var height = inner !== null && typeof inner === "object" && typeof inner.height === "number" ? inner.height : data.height;
      if (typeof height === "number") setFrameHeight(height);
    }
    relay(type, data);
  });

  document.addEventListener("keydown", function (event) {
    if (event.key === "Escape") relay("checkout.escape", {});
  });

  frame.addEventListener("load", function () {
    postResizer("parent-ping");
  });

  frame.src = config.inlineUrl;
})();
</script>
</body>
</html>
)html";

// The length is tested first, so the first character is read only when there is one. Digits and
// lower-case a to f pass: "#1a2b3c" is accepted, "#1A2B3C" and the short form "#abc" are not.
bool isColourHex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (char c : text.substr(1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

native::Result<std::string> bridgePageConfig(const ActiveInlineSession& session) {
    Json events = Json::array();
    for (auto type : kAllowedEventTypes) events.push_back(type);
    // The event address is relative, so the page's fetch goes to the origin that served it, which
    // is what `connect-src 'self'` in the policy permits. The token is appended without
    // percent-encoding and therefore has to consist of characters that stand for themselves in a
    // query.
    const Json config{{"inlineUrl", session.inline_url},
                      {"expectedOrigin", session.expected_origin},
                      {"eventUrl", "/event?token=" + session.token},
                      {"allowedEvents", std::move(events)}};
    std::string text;
    // dump() throws when a string is not valid UTF-8; the catch turns that into an error result,
    // so callers have one failure path.
    try {
        text = config.dump();
    } catch (const std::exception& e) {
        return native::Error{std::string("failed to serialize checkout bridge config: ") + e.what()};
    }
    replaceAll(text, "<", "\\u003c");
    // The UTF-8 bytes of U+2028, then of U+2029. dump() leaves them raw, and older JavaScript
    // engines treat both as line ends, which would break a string literal in two.
    replaceAll(text, "\xE2\x80\xA8", "\\u2028");
    replaceAll(text, "\xE2\x80\xA9", "\\u2029");
    return text;
}

// Starts from nothing allowed and opens what the page uses: the one script with the nonce, its
// inline style element, the frame, and requests to its own origin. A new resource in the template
// needs its directive here, or the browser blocks it.
std::string bridgePageSecurityPolicy(std::string_view nonce, std::string_view expectedOrigin) {
    std::string frames = "https:";
    // An https origin is already covered by the "https:" source; a plain http one has to be named,
    // after a space, as a second source.
    if (expectedOrigin.starts_with("http://")) frames += " " + std::string(expectedOrigin);
    return "default-src 'none'; script-src 'nonce-" + std::string(nonce) +
           "'; style-src 'unsafe-inline'; frame-src " + frames +
           "; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors "
           "'none'";
}

// Checks the values first and fills the template only when they pass, so a failure never yields a
// partly filled page.
native::Result<std::string> renderBridgePage(const ActiveInlineSession& session, std::string_view nonce) {
    // Only values of the shapes the shell produces go into the style and the script tag.
    if (!isColourHex(session.background)) return native::Error{"checkout page background is not a colour"};
    if (session.color_scheme != "light" && session.color_scheme != "dark") {
        return native::Error{"checkout page colour scheme is neither light nor dark"};
    }
    for (char c : nonce) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return native::Error{"checkout page nonce is not hex"};
    }
    auto config = bridgePageConfig(session);
    if (!config) return native::Error{config.error().message};
    std::string page(kPageTemplate);
    // The order matters: if @CONFIG@ were filled in first, a frame URL that happened to contain
    // "@NONCE@" would be rewritten by the later steps. The values filled in before it contain no
    // "@", so they cannot form a new placeholder.
    replaceAll(page, "@SCHEME@", session.color_scheme);
    replaceAll(page, "@BACKGROUND@", session.background);
    replaceAll(page, "@NONCE@", nonce);
    // Last: the configuration is the one value that is not of a fixed shape.
    replaceAll(page, "@CONFIG@", config.value());
    return page;
}

}  // namespace kestro::desktop::checkout
