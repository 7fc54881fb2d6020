/*
 * Rewrites a provider's checkout URL to its inline form and works out the inline view's place and
 * colours. The main path is rewriteCheckoutUrl: splitUrl cuts the text into parts, the host is
 * matched against the configured ones, inlinePath and inlineQuery build the path and query anew,
 * and the pieces are joined to an origin written from checked values. Query names and values are
 * decoded and encoded again, so parameters are filtered by their decoded names. The frame and
 * colour functions depend only on their arguments, and checkoutProviderHostsFromEnvironment alone
 * looks at the environment.
 */
#include "inline_checkout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ascii.h"

namespace kestro::desktop::checkout {

namespace {

constexpr const char* kLocalOriginVariable = "KESTRO_CHECKOUT_LOCAL_ORIGIN";
// Stands in for a missing or unreadable colour. colourHex writes it as "#1c1917" and colourScheme
// calls it dark.
constexpr Rgb kDefaultBackground{28, 25, 23};
constexpr double kMinShownPoints = 10;

// Lower case is for colours, upper case for percent escapes.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

std::optional<std::uint16_t> portNumber(std::string_view digits) {
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the check
    // against 65535.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!ascii::isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool isIdCharacter(char c) { return ascii::isAlpha(c) || ascii::isDigit(c) || c == '_' || c == '-'; }

bool isPaymentLinkId(std::string_view piece) {
    if (piece.size() != 8) return false;
    for (char c : piece) {
        if (!isIdCharacter(c)) return false;
    }
    return true;
}

bool isCheckoutSessionId(std::string_view piece) {
    // The length counts the prefix: four characters of "cks_" and 21 of the id proper.
    if (piece.size() != 25 || !piece.starts_with("cks_")) return false;
    for (char c : piece.substr(4)) {
        if (!isIdCharacter(c)) return false;
    }
    return true;
}

// "/inline/<link>" or "/inline/session/<session>" for the accepted path shapes.
std::optional<std::string> inlinePath(std::string_view path) {
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        const auto slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        // Empty pieces are dropped, so doubled and trailing slashes do not matter:
        // "/overlay//abcd1234/" leaves "overlay" and "abcd1234", and the result is
        // "/inline/abcd1234".
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // One leading form name goes, not two: "/inline/overlay/abcd1234" still has two pieces
    // afterwards and is refused, as the first is not "session".
    if (!pieces.empty() && (pieces.front() == "inline" || pieces.front() == "overlay")) {
        pieces.erase(pieces.begin());
    }
    // An accepted id holds only letters, digits, "_" and "-", so it can stand in the new path
    // without escaping.
    if (pieces.size() == 1 && isPaymentLinkId(pieces[0])) return "/inline/" + std::string(pieces[0]);
    if (pieces.size() == 2 && pieces[0] == "session" && isCheckoutSessionId(pieces[1])) {
        return "/inline/session/" + std::string(pieces[1]);
    }
    return std::nullopt;
}

// application/x-www-form-urlencoded, as browsers read and write query strings.
std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // A "%" without two hex digits after it is kept as a plain character. formEncodeTo
            // then escapes it, so a value of "5%" leaves as "5%25".
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && ascii::hexValue(text[i + 1]) >= 0 &&
                   ascii::hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(ascii::hexValue(text[i + 1]) * 16 + ascii::hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void formEncodeTo(std::string& out, std::string_view text) {
    for (char c : text) {
        // The shift and mask need an unsigned byte: a plain char may be negative, which would
        // index before the digit table.
        const auto byte = static_cast<unsigned char>(c);
        if (ascii::isAlpha(c) || ascii::isDigit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kUpperHexDigits[byte >> 4];
            out += kUpperHexDigits[byte & 15];
        }
    }
}

// Rebuilds the query pair by pair, in the order given. "email=a%40b&manualRedirect=false" becomes
// "email=a%40b&showSecurityBadge=false&manualRedirect=true".
std::string inlineQuery(std::optional<std::string_view> query) {
    std::string out;
    auto append = [&out](std::string_view name, std::string_view value) {
        if (!out.empty()) out += '&';
        formEncodeTo(out, name);
        out += '=';
        formEncodeTo(out, value);
    };
    std::string_view rest = query.value_or(std::string_view{});
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            // The name is decoded before it is compared, so an escaped spelling such as
            // "manual%52edirect" is dropped too.
            const std::string name = formDecode(piece.substr(0, eq));
            // A piece without "=" counts as a name with an empty value: "promo" is written back as
            // "promo=".
            const std::string value = eq == std::string_view::npos ? "" : formDecode(piece.substr(eq + 1));
            if (name != "showSecurityBadge" && name != "manualRedirect") append(name, value);
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    // Any pair with these names was dropped above, so each appears exactly once with the value set
    // here. The query is therefore never empty, and the caller can always put "?" before it.
    append("showSecurityBadge", "false");
    append("manualRedirect", "true");
    return out;
}

// The fragment as a browser would serialise it: bytes that may not stand in a
// fragment are percent-encoded, escapes already there are kept.
std::string encodedFragment(std::string_view fragment) {
    std::string out;
    for (char c : fragment) {
        const auto byte = static_cast<unsigned char>(c);
        // Spaces and controls need no case here because splitUrl has already refused them.
        // Non-ASCII text is escaped byte by byte: a UTF-8 "é" becomes "%C3%A9".
        if (byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`') {
            out += '%';
            out += kUpperHexDigits[byte >> 4];
            out += kUpperHexDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool isFinite(double v) { return std::isfinite(v); }

}  // namespace

// The path, query and fragment in the result are views into `text`, so the caller's text must
// outlive them. The scheme, host and port are copies.
std::optional<UrlParts> splitUrl(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Controls, spaces and backslashes are read differently by different URL
        // parsers; a provider URL never holds one.
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !ascii::isAlpha(text[0])) return std::nullopt;
    for (char c : text.substr(0, colon)) {
        if (!ascii::isAlpha(c) && !ascii::isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    UrlParts url;
    url.scheme = ascii::lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut first because it may hold a "?" of its own: "a?b#c?d" has the query "b"
    // and the fragment "c?d". With both gone, a host followed directly by "?" or "#" still ends in
    // the right place.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        url.hasAuthority = true;
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        url.path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // The last "@" ends the user info, so "a@b@host" leaves "host". An empty user info, as in
        // "@host", still sets the flag.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            url.hasUserInfo = true;
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view afterHost;
        // A bracketed IPv6 address has colons inside it, so a port is looked for only after the
        // "]".
        if (host.starts_with("[")) {
            const auto close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            afterHost = host.substr(close + 1);
            host = host.substr(0, close + 1);
            if (!afterHost.empty() && afterHost.front() != ':') return std::nullopt;
        } else if (auto portColon = host.find(':'); portColon != std::string_view::npos) {
            afterHost = host.substr(portColon);
            host = host.substr(0, portColon);
        }
        if (!afterHost.empty()) {
            // "host:" yields an empty port, not an absent one, and the range is not checked here.
            // rewriteCheckoutUrl relies on the first and does the second.
            const std::string_view digits = afterHost.substr(1);
            for (char c : digits) {
                if (!ascii::isDigit(c)) return std::nullopt;
            }
            url.port = std::string(digits);
        }
        url.host = ascii::lower(host);
    } else {
        url.path = rest;
    }
    return url;
}

// There is no trailing slash, so a path can be appended directly.
std::string LoopbackOrigin::text() const { return "http://" + host + ":" + std::to_string(port); }

const CheckoutProviderHosts& defaultCheckoutProviderHosts() {
    static const CheckoutProviderHosts hosts{{"checkout.dodopayments.com", "test.checkout.dodopayments.com"},
                                             std::nullopt};
    return hosts;
}

native::Result<LoopbackOrigin> parseLoopbackOrigin(std::string_view text) {
    const native::Error failure{"not a loopback http origin with a port: " + std::string(text)};
    std::string_view rest = text;
    if (!rest.starts_with("http://")) return failure;
    rest.remove_prefix(7);
    // One slash is taken off. A second would be left among the port's digits and make portNumber
    // fail.
    if (rest.ends_with("/")) rest.remove_suffix(1);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return failure;
    const std::string_view host = rest.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return failure;
    auto port = portNumber(rest.substr(colon + 1));
    if (!port || *port == 0) return failure;
    return LoopbackOrigin{std::string(host), *port};
}

native::Result<CheckoutProviderHosts> checkoutProviderHostsFromEnvironment() {
    // This is a copy, so adding a local origin leaves the shared defaults as they are.
    CheckoutProviderHosts hosts = defaultCheckoutProviderHosts();
#ifdef KESTRO_ALLOW_LOCAL_CHECKOUT
    if (const char* value = std::getenv(kLocalOriginVariable); value && *value) {
        auto origin = parseLoopbackOrigin(value);
        if (!origin)
            return native::Error{std::string(kLocalOriginVariable) + " is " + origin.error().message};
        hosts.localOrigin = origin.value();
    }
#else
    (void)kLocalOriginVariable;
#endif
    return hosts;
}

native::Result<InlineCheckoutUrl> rewriteCheckoutUrl(std::string_view text,
                                                     const CheckoutProviderHosts& hosts) {
    if (text.empty() || ascii::trim(text).size() != text.size()) {
        return native::Error{"Checkout URL cannot be empty or have leading/trailing whitespace"};
    }
    if (text.size() > kMaxCheckoutUrlBytes) return native::Error{"Checkout URL exceeds maximum length"};
    auto parsed = splitUrl(text);
    if (!parsed) return native::Error{"Invalid checkout URL format"};
    const UrlParts& url = *parsed;
    // The range check comes before the https check, so port 99999 is reported as a bad format, not
    // as a non-standard URL.
    if (url.port && !url.port->empty() && !portNumber(*url.port))
        return native::Error{"Invalid checkout URL format"};

    // A local build's fake provider is the one http origin allowed, and only with its own port.
    const auto& local = hosts.localOrigin;
    const bool isLocalProvider = local && url.scheme == "http" && url.hasAuthority &&
                                 url.host == local->host && url.port && portNumber(*url.port) == local->port;
    // Any user info is refused, even an empty one or a password alone.
    if (url.hasUserInfo || (!isLocalProvider && (url.scheme != "https" || url.port))) {
        return native::Error{"Checkout URL must be a standard https URL"};
    }
    if (!url.hasAuthority || url.host.empty()) return native::Error{"Checkout URL missing host"};
    // The whole name must match; a subdomain of a listed host does not.
    const bool isCheckoutHost = std::find(hosts.checkoutHosts.begin(), hosts.checkoutHosts.end(), url.host) !=
                                hosts.checkoutHosts.end();
    if (!isLocalProvider && !isCheckoutHost)
        return native::Error{"URL must be a Dodo Payments checkout domain"};
    auto path = inlinePath(url.path);
    if (!path) return native::Error{"Unsupported Dodo checkout URL path"};

    InlineCheckoutUrl out;
    // The inline URL starts with this same string, so the loaded page and the expected message
    // origin cannot differ.
    out.expected_origin = isLocalProvider ? local->text() : "https://" + url.host;
    out.inline_url = out.expected_origin + *path + "?" + inlineQuery(url.query);
    if (url.fragment) out.inline_url += "#" + encodedFragment(*url.fragment);
    return out;
}

InlineBounds inlineBoundsFromJson(const nlohmann::ordered_json& bounds) {
    // `at` throws on a missing key and `get` on a wrong type, which is why the shape has to be
    // checked first.
    return InlineBounds{bounds.at("x").get<double>(), bounds.at("y").get<double>(),
                        bounds.at("width").get<double>(), bounds.at("height").get<double>(),
                        bounds.at("visible").get<bool>()};
}

native::Result<InlineViewFrame> inlineViewFrame(const InlineBounds& bounds) {
    // std::max returns a NaN given as its first argument, so the limits below would not stop one.
    if (!isFinite(bounds.x) || !isFinite(bounds.y) || !isFinite(bounds.width) || !isFinite(bounds.height)) {
        return native::Error{"Inline checkout bounds must be finite numbers"};
    }
    const double width = std::max(bounds.width, 0.0);
    const double height = std::max(bounds.height, 0.0);
    InlineViewFrame frame;
    frame.x = bounds.x;
    frame.y = bounds.y;
    frame.width = std::max(bounds.width, 1.0);
    frame.height = std::max(bounds.height, 1.0);
    // The size asked for decides this, not the enlarged one. A 9.5 x 200 rectangle keeps its size
    // but stays hidden.
    frame.shown = bounds.visible && width >= kMinShownPoints && height >= kMinShownPoints;
    return frame;
}

Rgb parseBackgroundColour(const std::optional<std::string>& background) {
    if (!background) return kDefaultBackground;
    std::string_view text = ascii::trim(*background);
    if (text.starts_with("#")) text.remove_prefix(1);
    // Every character is checked before `digit` is used, since hexValue is negative for anything
    // but a hex digit.
    for (char c : text) {
        if (ascii::hexValue(c) < 0) return kDefaultBackground;
    }
    auto digit = [&](std::size_t i) { return static_cast<std::uint8_t>(ascii::hexValue(text[i])); };
    if (text.size() == 3) {
        // Multiplying by 17 doubles the digit: "a" is 10, and 10 * 17 = 170 = 0xaa.
        return Rgb{static_cast<std::uint8_t>(digit(0) * 17), static_cast<std::uint8_t>(digit(1) * 17),
                   static_cast<std::uint8_t>(digit(2) * 17)};
    }
    if (text.size() == 6) {
        return Rgb{static_cast<std::uint8_t>(digit(0) * 16 + digit(1)),
                   static_cast<std::uint8_t>(digit(2) * 16 + digit(3)),
                   static_cast<std::uint8_t>(digit(4) * 16 + digit(5))};
    }
    // Empty text and other lengths, such as eight digits with an alpha channel, end here.
    return kDefaultBackground;
}

std::string colourHex(Rgb colour) {
    std::string out = "#";
    for (std::uint8_t channel : {colour.r, colour.g, colour.b}) {
        out += kHexDigits[channel >> 4];
        out += kHexDigits[channel & 15];
    }
    return out;
}

std::string colourScheme(Rgb colour) {
    // Luma weights; the shift is a division by 1024, not 1000, so a mid grey of
    // 128 already reads as light.
    const unsigned value = (299u * colour.r + 587u * colour.g + 114u * colour.b) >> 10;
    return value > 124 ? "light" : "dark";
}

}  // namespace kestro::desktop::checkout
