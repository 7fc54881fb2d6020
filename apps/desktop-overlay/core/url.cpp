/*
 * Parses URLs with GLib, splits and rebuilds their queries, and decides whether credentials may go
 * to a URL. Queries stay percent-encoded until they have been split, so an escaped "&" or "="
 * inside a value does not break it apart. withQuery and the credentials check both rest on
 * parseUrl.
 */
#include "url.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

// ASCII lowering that does not depend on the locale, so a scheme or host compares the same
// everywhere.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return s;
}

// GLib returns null for a malformed escape or an escaped zero byte; the raw text is then kept, so
// "%zz" stays "%zz".
std::string unescape(std::string_view s) {
    native::GCharPtr out(g_uri_unescape_segment(s.data(), s.data() + s.size(), nullptr));
    return out ? std::string(out.get()) : std::string(s);
}

// No reserved characters are exempt and non-ASCII bytes are escaped too: "a b&c" becomes
// "a%20b%26c".
std::string escape(std::string_view s) {
    const std::string in(s);
    native::GCharPtr out(g_uri_escape_string(in.c_str(), nullptr, FALSE));
    return out.get();
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
    const std::string in(text);
    // Blanks and line breaks are refused before GLib sees the text.
    if (in.empty() || in.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    // The ENCODED flag leaves path and query undecoded, as queryItems needs.
    native::GUriPtr uri(g_uri_parse(in.c_str(), G_URI_FLAGS_ENCODED, nullptr));
    if (!uri) return std::nullopt;
    ParsedUrl out;
    out.scheme = lower(g_uri_get_scheme(uri.get()));
    if (const char* host = g_uri_get_host(uri.get())) out.host = host;
    out.port = g_uri_get_port(uri.get());
    out.path = g_uri_get_path(uri.get());
    // An absent query stays nullopt, while a bare "?" gives an empty string.
    if (const char* query = g_uri_get_query(uri.get())) out.query = query;
    return out;
}

// Splits at the first "=", so "a=1&&b&c=x=y" yields a with "1", b with an empty value and c with
// "x=y"; the empty piece is skipped.
QueryItems queryItems(std::string_view rawQuery) {
    QueryItems items;
    std::size_t start = 0;
    while (start <= rawQuery.size()) {
        std::size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos) end = rawQuery.size();
        const std::string_view piece = rawQuery.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                items.emplace_back(unescape(piece), "");
            } else {
                items.emplace_back(unescape(piece.substr(0, eq)), unescape(piece.substr(eq + 1)));
            }
        }
        // When the last piece ends at the end of the text, this moves start past the size and ends
        // the loop.
        start = end + 1;
    }
    return items;
}

std::optional<std::string> firstQueryValue(const QueryItems& items, std::string_view name) {
    for (const auto& [key, value] : items) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> withQuery(std::string_view url, const QueryItems& items) {
    if (!parseUrl(url)) return std::nullopt;
    std::string base(url);
    // The fragment is cut off before looking for "?", because a "?" after "#" belongs to the
    // fragment. A URL ending in "/p?x=1#f", given a with "b c", ends in "/p?a=b%20c#f".
    const std::size_t fragment = base.find('#');
    std::string tail;
    if (fragment != std::string::npos) {
        tail = base.substr(fragment);
        base.resize(fragment);
    }
    const std::size_t question = base.find('?');
    if (question != std::string::npos) base.resize(question);
    std::string query;
    for (const auto& [key, value] : items) {
        if (!query.empty()) query += '&';
        query += escape(key) + '=' + escape(value);
    }
    return base + '?' + query + tail;
}

bool isLoopbackHost(std::string_view host) {
    std::string h = lower(std::string(host));
    // Accepts an IPv6 host with or without its brackets.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost" || h == "::1") return true;
    // 127.0.0.0/8 in dotted-quad form only.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    // Running up to and including the size lets a trailing dot produce an empty part, which is
    // refused.
    while (start <= h.size()) {
        std::size_t end = h.find('.', start);
        if (end == std::string::npos) end = h.size();
        const std::string part = h.substr(start, end - start);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(part) > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

// parseUrl has already lowered the scheme, so exact comparison is enough. A URL without a host is
// refused even with https.
bool carriesCredentialsSafely(std::string_view url) {
    const auto parsed = parseUrl(url);
    if (!parsed || parsed->host.empty()) return false;
    if (parsed->scheme == "https") return true;
    return parsed->scheme == "http" && isLoopbackHost(parsed->host);
}

}  // namespace kestro::overlay
