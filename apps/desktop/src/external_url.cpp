/*
 * Takes an external link apart and writes it anew instead of passing the given text on.
 * rebuildExternalUrl selects the scheme and refuses literal control characters, then hands the
 * rest to the web or the mailto path. Both run their parts through encode, with a character set
 * chosen for each part. The mailto path also decodes its parts first, to find control characters
 * written as escapes. Refusals use four fixed messages that never quote the link.
 */
#include "external_url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>

namespace kestro::desktop {

namespace {

const char* const kUnsupportedScheme = "unsupported external url scheme";
const char* const kControlCharacters = "unsupported external url: it contains control characters";
const char* const kNoHost = "unsupported external url: it has no host";
const char* const kMalformedHost = "unsupported external url: its host or port is malformed";

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }
// isalnum depends on the C locale; the 0x80 bound keeps non-ASCII bytes out under every locale.
bool isAlnum(unsigned char c) { return c < 0x80 && std::isalnum(c) != 0; }
bool isUnreserved(unsigned char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// Path, query and fragment characters of an http(s) URL (RFC 3986 pchar plus "/" and "?").
bool isHttpChar(unsigned char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?';
}
bool isUserinfoChar(unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }
// Characters of a mailto addressee list or field value (RFC 6068 qchar without "&" and "=").
bool isMailChar(unsigned char c) {
    return isUnreserved(c) ||
           std::string_view("!$'()*+,;:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

// "%" followed by two hex digits at `i`.
bool isEscape(std::string_view text, size_t i) {
    // Both digits must exist: for `%4` at the end of the text, i + 2 equals the size and the test
    // fails.
    return i + 2 < text.size() && isHex(static_cast<unsigned char>(text[i + 1])) &&
           isHex(static_cast<unsigned char>(text[i + 2]));
}

// Keeps the characters `allowed` accepts and well-formed percent escapes; writes every
// other byte (space, non-ASCII, a lone "%") as a percent escape.
std::string encode(std::string_view part, const std::function<bool(unsigned char)>& allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        // An existing escape is copied whole, so `%20` does not become `%2520` and encoding twice
        // changes nothing. A lone `%` is in none of the character sets used here and turns into
        // `%25`.
        if (c == '%' && isEscape(part, i)) {
            out.append(part.substr(i, 3));
            i += 2;
        } else if (allowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low half: byte 0xE9 is written as `%E9`.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Decodes a single time: `%250A` yields the text `%0A`, not a line break. Malformed escapes stay
// as they are.
std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && isEscape(text, i)) {
            int value = 0;
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Folds ASCII letters only, so the bytes of a UTF-8 host name pass through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c < 0x80 ? std::tolower(c) : c; });
    return out;
}

// `except` lists the control characters to tolerate; by default there are none.
bool hasControl(std::string_view text, std::string_view except = {}) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        return isControl(static_cast<unsigned char>(c)) && except.find(c) == std::string_view::npos;
    });
}

// A registered name (letters, digits, "-", ".", "_", "~", or UTF-8 of an
// internationalised name) or a bracketed IPv6 literal.
bool validHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest accepted form has one character between the brackets. What follows checks
        // characters, not IPv6 grammar.
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return isHex(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return isUnreserved(u) || u >= 0x80;
    });
}

bool validPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so comparing `end` refuses `80x`; the range refuses
    // 0 and 65536.
    return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

native::Result<std::string> rebuildWeb(std::string_view scheme, std::string_view rest) {
    // The authority ends where a browser ends it, backslash included.
    const size_t authorityEnd = std::min(rest.find_first_of("/\\?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = rest.substr(authorityEnd);

    std::string userinfo;
    // The last `@` starts the host. Earlier ones belong to the user part and are escaped:
    // `a@b@host` becomes `a%40b@host`.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        userinfo = encode(authority.substr(0, at), isUserinfoChar) + "@";
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // A colon separates a port only when it comes after the bracket: `[::1]:80` splits at its last
    // colon, while `[::1]` stays whole.
    const size_t bracket = host.rfind(']');
    if (auto colon = host.rfind(':');
        colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    // Tested after the port is cut off, so an authority of just `:80` is reported as having no
    // host.
    if (host.empty()) return native::Error{kNoHost};
    if (!validHost(host) || (!port.empty() && !validPort(port))) return native::Error{kMalformedHost};

    std::string out(scheme);
    out += "://" + userinfo + lower(host);
    // An empty port is accepted and its colon dropped: `host:` is rebuilt as `host`.
    if (!port.empty()) out += ":" + std::string(port);

    const size_t hash = std::min(tail.find('#'), tail.size());
    // Path and query share the character set; "?" stays where it was.
    out += encode(tail.substr(0, hash), isHttpChar);
    // Only the first `#` starts the fragment; later ones are outside the character set and become
    // `%23`.
    if (hash < tail.size()) out += "#" + encode(tail.substr(hash + 1), isHttpChar);
    return out;
}

native::Result<std::string> rebuildMailto(std::string_view rest) {
    static constexpr std::array<std::string_view, 5> kept{"to", "cc", "bcc", "subject", "body"};
    // A fragment means nothing to a mail program.
    rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
    std::string_view to = rest.substr(0, std::min(rest.find('?'), rest.size()));
    // `to` is shorter than `rest` only when a `?` was found; the + 1 steps over it.
    std::string_view query = to.size() < rest.size() ? rest.substr(to.size() + 1) : std::string_view();

    // Line breaks in a header field could add headers of their own; only the body may hold them.
    if (hasControl(percentDecode(to))) return native::Error{kControlCharacters};
    std::string out = "mailto:" + encode(to, isMailChar);
    std::string fields;
    while (!query.empty()) {
        const size_t amp = std::min(query.find('&'), query.size());
        std::string_view field = query.substr(0, amp);
        query = amp < query.size() ? query.substr(amp + 1) : std::string_view();
        const size_t eq = std::min(field.find('='), field.size());
        // Decoding and lowering come before the lookup, so `%53ubject` and `SUBJECT` both match
        // `subject`, and that form is what gets written.
        const std::string name = lower(percentDecode(field.substr(0, eq)));
        // Splits at the first `=`; later ones become `%3D`. A field without one, such as `cc`, is
        // written as `cc=`.
        std::string_view value = eq < field.size() ? field.substr(eq + 1) : std::string_view();
        // An unlisted field is dropped before its value is checked, so it cannot make the whole
        // link fail.
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) continue;
        // The caller has refused literal control characters only, so the value is decoded here to
        // expose ones such as `%0A`. The output is still built from the undecoded value.
        if (hasControl(percentDecode(value), name == "body" ? "\r\n\t" : ""))
            return native::Error{kControlCharacters};
        // `?` goes before the first field that is kept, so dropping an earlier one leaves the
        // query well formed.
        fields += (fields.empty() ? "?" : "&") + name + "=" + encode(value, isMailChar);
    }
    return out + fields;
}

}  // namespace

native::Result<std::string> rebuildExternalUrl(std::string_view text) {
    auto prefixed = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    const bool https = prefixed("https://");
    const bool http = prefixed("http://");
    const bool mailto = prefixed("mailto:");
    if (!https && !http && !mailto) return native::Error{kUnsupportedScheme};
    if (hasControl(text)) return native::Error{kControlCharacters};
    if (mailto) return rebuildMailto(text.substr(7));
    return rebuildWeb(https ? "https" : "http", text.substr(https ? 8 : 7));
}

}  // namespace kestro::desktop
