// URL parsing for the overlay's endpoints and scheme callbacks (GLib's GUri).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestro::overlay {

struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // empty when the URL has none
    int port = -1;
    std::string path;
    std::optional<std::string> query;  // raw, still percent-encoded
};

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Parses an absolute URL; nothing for text that is not one.
std::optional<ParsedUrl> parseUrl(std::string_view text);

// The query's items in order, percent-decoded ("+" stays "+"). Items without "="
// have an empty value.
QueryItems queryItems(std::string_view rawQuery);
// First value of `name`, if the item exists.
std::optional<std::string> firstQueryValue(const QueryItems& items, std::string_view name);

// `url` with its query replaced by the given items, percent-encoded; nothing when
// `url` does not parse.
std::optional<std::string> withQuery(std::string_view url, const QueryItems& items);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(std::string_view host);

// Whether credentials may travel to this URL: https, or plain http to a loopback host.
bool carriesCredentialsSafely(std::string_view url);

}  // namespace kestro::overlay
