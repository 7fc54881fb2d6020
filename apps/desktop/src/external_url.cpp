#include "external_url.hpp"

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

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool is_hex(unsigned char c) { return std::isxdigit(c) != 0; }
bool is_alnum(unsigned char c) { return c < 0x80 && std::isalnum(c) != 0; }
bool is_unreserved(unsigned char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool is_sub_delim(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// Path, query and fragment characters of an http(s) URL (RFC 3986 pchar plus "/" and "?").
bool is_http_char(unsigned char c) {
    return is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@' || c == '/' || c == '?';
}
bool is_userinfo_char(unsigned char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; }
// Characters of a mailto addressee list or field value (RFC 6068 qchar without "&" and "=").
bool is_mail_char(unsigned char c) {
    return is_unreserved(c) ||
           std::string_view("!$'()*+,;:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

// "%" followed by two hex digits at `i`.
bool is_escape(std::string_view text, size_t i) {
    return i + 2 < text.size() && is_hex(static_cast<unsigned char>(text[i + 1])) &&
           is_hex(static_cast<unsigned char>(text[i + 2]));
}

// Keeps the characters `allowed` accepts and well-formed percent escapes; writes every
// other byte (space, non-ASCII, a lone "%") as a percent escape.
std::string encode(std::string_view part, const std::function<bool(unsigned char)>& allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (c == '%' && is_escape(part, i)) {
            out.append(part.substr(i, 3));
            i += 2;
        } else if (allowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && is_escape(text, i)) {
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

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c < 0x80 ? std::tolower(c) : c; });
    return out;
}

bool has_control(std::string_view text, std::string_view except = {}) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        return is_control(static_cast<unsigned char>(c)) && except.find(c) == std::string_view::npos;
    });
}

// A registered name (letters, digits, "-", ".", "_", "~", or UTF-8 of an
// internationalised name) or a bracketed IPv6 literal.
bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return is_hex(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return is_unreserved(u) || u >= 0x80;
    });
}

bool valid_port(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

Result<std::string> rebuild_web(std::string_view scheme, std::string_view rest) {
    // The authority ends where a browser ends it, backslash included.
    const size_t authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    std::string_view tail = rest.substr(authority_end);

    std::string userinfo;
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        userinfo = encode(authority.substr(0, at), is_userinfo_char) + "@";
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const size_t bracket = host.rfind(']');
    if (auto colon = host.rfind(':');
        colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.empty()) return Error{kNoHost};
    if (!valid_host(host) || (!port.empty() && !valid_port(port))) return Error{kMalformedHost};

    std::string out(scheme);
    out += "://" + userinfo + lower(host);
    if (!port.empty()) out += ":" + std::string(port);

    const size_t hash = std::min(tail.find('#'), tail.size());
    // Path and query share the character set; "?" stays where it was.
    out += encode(tail.substr(0, hash), is_http_char);
    if (hash < tail.size()) out += "#" + encode(tail.substr(hash + 1), is_http_char);
    return out;
}

Result<std::string> rebuild_mailto(std::string_view rest) {
    static constexpr std::array<std::string_view, 5> kept{"to", "cc", "bcc", "subject", "body"};
    // A fragment means nothing to a mail program.
    rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
    std::string_view to = rest.substr(0, std::min(rest.find('?'), rest.size()));
    std::string_view query = to.size() < rest.size() ? rest.substr(to.size() + 1) : std::string_view();

    // Line breaks in a header field could add headers of their own; only the body may hold them.
    if (has_control(percent_decode(to))) return Error{kControlCharacters};
    std::string out = "mailto:" + encode(to, is_mail_char);
    std::string fields;
    while (!query.empty()) {
        const size_t amp = std::min(query.find('&'), query.size());
        std::string_view field = query.substr(0, amp);
        query = amp < query.size() ? query.substr(amp + 1) : std::string_view();
        const size_t eq = std::min(field.find('='), field.size());
        const std::string name = lower(percent_decode(field.substr(0, eq)));
        std::string_view value = eq < field.size() ? field.substr(eq + 1) : std::string_view();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) continue;
        if (has_control(percent_decode(value), name == "body" ? "\r\n\t" : ""))
            return Error{kControlCharacters};
        fields += (fields.empty() ? "?" : "&") + name + "=" + encode(value, is_mail_char);
    }
    return out + fields;
}

}  // namespace

Result<std::string> rebuild_external_url(std::string_view text) {
    auto prefixed = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    const bool https = prefixed("https://");
    const bool http = prefixed("http://");
    const bool mailto = prefixed("mailto:");
    if (!https && !http && !mailto) return Error{kUnsupportedScheme};
    if (has_control(text)) return Error{kControlCharacters};
    if (mailto) return rebuild_mailto(text.substr(7));
    return rebuild_web(https ? "https" : "http", text.substr(https ? 8 : 7));
}

}  // namespace kestro::desktop
